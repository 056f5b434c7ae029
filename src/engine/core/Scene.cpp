/*
 * Holds the top of the node tree and brings nodes into the run. A root has no parent, takes its
 * scene and clock from setSceneRecursive, and is synced only once it is in roots_.
 */
#include "engine/core/Scene.h"

namespace engine {

Scene::~Scene() { roots_.clear(); }

std::vector<Node*> Scene::rootNodes() const {
    std::vector<Node*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

Node* Scene::findRoot(std::string_view name) const {
    for (const auto& r : roots_)
        if (r->name() == name) return r.get();
    return nullptr;
}

Node& Scene::createRoot(std::string name) {
    auto node = std::make_unique<Node>(std::move(name));
    Node& ref = *node;
    addRoot(std::move(node));
    return ref;
}

void Scene::addRoot(std::unique_ptr<Node> node) {
    node->parent_ = nullptr;
    Node& ref = *node;
    roots_.push_back(std::move(node));
    ref.setSceneRecursive(this);
    runtime_.syncLifecycle(ref);
}

void Scene::addRoots(std::vector<std::unique_ptr<Node>> nodes) {
    std::vector<Node*> added;
    for (auto& node : nodes) {
        node->parent_ = nullptr;
        node->setSceneRecursive(this);
        added.push_back(node.get());
        roots_.push_back(std::move(node));
    }
    // Walks its own list of pointers, so hooks that add roots to the scene do not disturb the
    // loop.
    for (Node* node : added) runtime_.syncLifecycle(*node);
}

// Hands ownership to the caller without running any hooks, or returns null when the node is not a
// root here.
std::unique_ptr<Node> Scene::detachRoot(Node& node) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it) {
        if (it->get() != &node) continue;
        std::unique_ptr<Node> owned = std::move(*it);
        roots_.erase(it);
        return owned;
    }
    return nullptr;
}

std::string sceneName(const WeakRef<Scene>& scene) {
    const Scene* s = scene.get();
    return s ? s->name() : std::string();
}

}  // namespace engine
