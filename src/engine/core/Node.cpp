/*
 * Builds and walks the node tree: poses are stored relative to the parent, and world values are
 * worked out on request by climbing the parent links. Transform setters stamp only the node itself
 * through changed(); poseChangedSince finds a parent's stamp by the same climb. Adding a node
 * links it first, then hands the scene and its clock down the subtree, and only then syncs the
 * lifecycle, which relies on both.
 */
#include "engine/core/Node.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/Scene.h"

namespace engine {

glm::quat quatFromEuler(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 eulerFromQuat(glm::quat q) {
    // Inverse of qy * qx * qz: read x from the matrix's (1,2) entry, then y and z around it.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the entry slightly past 1, where asin would return NaN.
    const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold z into y
        // With x at 90 degrees only y - z can be recovered: angles (90, 30, 10) come back as (90,
        // 20, 0), the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return glm::degrees(glm::vec3(x, y, z));
}

Node::Node(std::string name) : name_(std::move(name)) {}

// Left to themselves the members would go in reverse order of declaration, components_ before
// children_.
Node::~Node() {
    // Children first, so that a component never outlives the node it points at.
    children_.clear();
    components_.clear();
}

Node& Node::createChild(std::string name) {
    auto child = std::make_unique<Node>(std::move(name));
    Node& ref = *child;
    addChild(std::move(child));
    return ref;
}

// A node outside a scene counts as inactive even when every flag up the chain is set.
bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return scene_ != nullptr;
}

bool Node::handedForDestruction() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->destroying_) return true;
    return false;
}

// Without a scene only the flag is stored; the sync made when the node is added to one picks it
// up.
void Node::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (scene_) scene_->runtime().syncLifecycle(*this);
}

// Keeps the angles exactly as given, so 370 reads back as 370 and not as 10.
void Node::setLocalEulerAngles(glm::vec3 degrees) {
    localEuler_ = degrees;
    eulerStale_ = false;
    localRotation_ = quatFromEuler(degrees);
    changed();
}

void Node::setLocalRotation(glm::quat q) {
    localRotation_ = glm::normalize(q);
    eulerStale_ = true;
    changed();
}

glm::mat4 Node::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

// Parents multiply from the left, so the node's own scale, rotation and shift reach a point first
// and the root's last.
glm::mat4 Node::localToWorld() const {
    glm::mat4 m = localMatrix();
    for (const Node* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

glm::vec3 Node::position() const {
    // Each parent's scale, turn and shift in turn: the same point as the matrix chain, without
    // building the matrices (cars ask for their position every physics tick).
    glm::vec3 p = localPosition_;
    // Child at (3, 0, 0) under an unrotated parent at (10, 0, 0) with scale 2: 10 + 2 * 3 gives x
    // = 16.
    for (const Node* n = parent_; n; n = n->parent_) p = n->localPosition_ + n->localRotation_ * (n->localScale_ * p);
    return p;
}

void Node::setPosition(glm::vec3 world) {
    changed();
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    // Undoes the parent's whole matrix, which must be invertible, so no scale above may be zero.
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as 2.
    localPosition_ = glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1.0f));
}

glm::quat Node::rotation() const {
    glm::quat q = localRotation_;
    for (const Node* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return q;
}

void Node::setRotation(glm::quat world) {
    if (!parent_) {
        setLocalRotation(world);
        return;
    }
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(glm::inverse(parent_->rotation()) * world);
}

glm::vec3 Node::localEulerAngles() const {
    if (eulerStale_) {
        localEuler_ = eulerFromQuat(localRotation_);
        eulerStale_ = false;
    }
    return localEuler_;
}

glm::vec3 Node::eulerAngles() const { return eulerFromQuat(rotation()); }

// Multiplies axis by axis and ignores rotation, so under a turned child a parent's x scale still
// counts towards x.
glm::vec3 Node::lossyScale() const {
    glm::vec3 s = localScale_;
    for (const Node* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Node::setParent(Node* newParent) {
    if (newParent == parent_) return;
    changed();
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    // Ownership passes through self; the old owner must let go before the new one takes the node.
    std::unique_ptr<Node> self = parent_ ? parent_->detach(*this) : (scene_ ? scene_->detachRoot(*this) : nullptr);
    assert(self && "setParent on a node that nobody owns");
    if (newParent) {
        newParent->addChild(std::move(self));
    } else if (targetScene) {
        targetScene->addRoot(std::move(self));
    }
}

std::vector<Node*> Node::children() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    return out;
}

// Needs a parent or a scene, since the list searched belongs to one of them.
int Node::siblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

Node* Node::findChild(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// Empty parts are skipped, so "a//b" finds the same node as "a/b" and an empty path gives this
// node. A missing name makes current null, which ends the walk.
Node* Node::find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) current = current->findChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(current);
}

Component& Node::attach(std::unique_ptr<Component> component) {
    // Set before the sync, so that the component's hooks can already reach their node.
    component->node_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    if (scene_) scene_->runtime().syncLifecycle(*this);
    return ref;
}

Node& Node::addChild(std::unique_ptr<Node> child) {
    child->changed();
    child->parent_ = this;
    Node& ref = *child;
    children_.push_back(std::move(child));
    // Must precede the sync, because activeInHierarchy is false while scene_ is null.
    ref.setSceneRecursive(scene_);
    if (scene_) scene_->runtime().syncLifecycle(ref);
    return ref;
}

std::unique_ptr<Node> Node::detach(Node& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != &child) continue;
        // Moved out before the erase, which would otherwise destroy the node. Its scene_ stays set
        // until it is added elsewhere.
        std::unique_ptr<Node> owned = std::move(*it);
        children_.erase(it);
        owned->parent_ = nullptr;
        return owned;
    }
    return nullptr;
}

void Node::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    clock_ = scene ? &scene->runtime().transforms() : nullptr;
    for (auto& c : children_) c->setSceneRecursive(scene);
}

}  // namespace engine
