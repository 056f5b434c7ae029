#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/SceneRuntime.h"

namespace engine {

// A loaded scene: a name and its root nodes in order. The scene owns its roots.
class Scene final : public Object {
public:
    Scene(std::string name, SceneRuntime& runtime) : name_(std::move(name)), runtime_(runtime) {}
    ~Scene() override;

    const std::string& name() const { return name_; }
    // A scene is valid from the end of its load until it is unloaded.
    bool isValid() const { return valid_; }
    // The run its nodes live in (the engine's, shared by its scenes).
    SceneRuntime& runtime() { return runtime_; }

    std::vector<Node*> rootNodes() const;
    // First root node with this name.
    Node* findRoot(std::string_view name) const;
    Node& createRoot(std::string name);
    void addRoot(std::unique_ptr<Node> node);
    // Adds all the roots first and then runs their lifecycle, so that each sees the others.
    void addRoots(std::vector<std::unique_ptr<Node>> nodes);

private:
    friend class Node;
    friend class SceneManager;
    friend class Engine;

    std::unique_ptr<Node> detachRoot(Node& node);

    std::string name_;
    SceneRuntime& runtime_;
    bool valid_ = false;
    std::vector<std::unique_ptr<Node>> roots_;
};

// The name of a scene behind a WeakRef, or "" once the scene has been unloaded.
std::string sceneName(const WeakRef<Scene>& scene);

}  // namespace engine
