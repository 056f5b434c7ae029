#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/TransformClock.h"

namespace engine {

class Scene;

// A node of the scene tree: a name, a tag, a layer, an active flag, a transform, children in
// order and components. Nodes are owned by their parent (or by their scene, for roots) and are
// released by destroying them, which the engine completes at the end of the frame.
class Node final : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    // Creates a child at the end of this node's children. Its components get their lifecycle as
    // they are added, when the child is active in the hierarchy.
    Node& createChild(std::string name);
    // Takes a detached node (a built template) as the last child.
    Node& addChild(std::unique_ptr<Node> child);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) {
        layer_ = layer;
        changed();
    }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    // Destruction has been asked for; the node still exists until the end of the frame.
    bool isDestroying() const { return destroying_; }
    // This node or one of its parents is being destroyed.
    bool handedForDestruction() const;

    // Local transform, relative to the parent. Rotation as Euler angles in degrees, applied
    // about z, then x, then y.
    glm::vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(glm::vec3 p) {
        localPosition_ = p;
        changed();
    }
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);
    glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(glm::quat q);
    glm::vec3 localScale() const { return localScale_; }
    void setLocalScale(glm::vec3 s) {
        localScale_ = s;
        changed();
    }

    // World transform.
    glm::vec3 position() const;
    void setPosition(glm::vec3 world);
    glm::quat rotation() const;
    void setRotation(glm::quat world);
    glm::vec3 eulerAngles() const;
    glm::vec3 lossyScale() const;
    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    // Whether the node or one of its parents changed after its scene's clock read `epoch`; if
    // not, its world pose is what it was then.
    bool poseChangedSince(std::uint64_t epoch) const {
        for (const Node* n = this; n; n = n->parent_)
            if (n->changedAt_ > epoch) return true;
        return false;
    }

    Node* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    // Moves this node under a new parent, keeping its local transform. Null makes it a root of
    // its scene.
    void setParent(Node* newParent);

    std::size_t childCount() const { return children_.size(); }
    Node& child(std::size_t index) const { return *children_[index]; }
    std::vector<Node*> children() const;
    int siblingIndex() const;
    // First direct child with this name.
    Node* findChild(std::string_view name) const;
    // Descendant by a path of child names separated by '/'.
    Node* find(std::string_view path) const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    // Adds an already created component (for instance one made by name from a template).
    Component& attach(std::unique_ptr<Component> component);

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
        return out;
    }
    template <class T>
    T* getComponentInChildren() const {
        if (T* own = getComponent<T>()) return own;
        for (const auto& child : children_)
            if (T* found = child->getComponentInChildren<T>()) return found;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Engine;
    friend class TemplateBuilder;

    std::unique_ptr<Node> detach(Node& child);
    void setSceneRecursive(Scene* scene);

    void changed() {
        if (clock_) changedAt_ = clock_->tick();
    }

    TransformClock* clock_ = nullptr;  // the scene's, while the node is in one
    std::uint64_t changedAt_ = 0;      // the clock at this node's own last change

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroying_ = false;
    // While a template is being built its components wait for their lifecycle until every
    // field and reference is in place.
    bool building_ = false;

    glm::vec3 localPosition_{0.0f};
    // Angles as last set; a rotation set as a quaternion is turned into angles only when they
    // are read, since most turns (billboards, physics) never are.
    mutable glm::vec3 localEuler_{0.0f};
    mutable bool eulerStale_ = false;
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};

    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Euler angles in degrees (about z, then x, then y) to a rotation and back.
glm::quat quatFromEuler(glm::vec3 degrees);
glm::vec3 eulerFromQuat(glm::quat q);

}  // namespace engine
