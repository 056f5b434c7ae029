#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Node;
class Fields;
class Collider;
class SceneRuntime;
struct Contact;

// A behaviour attached to a node. The engine calls the hooks; a component overrides the ones it
// needs. Hooks run only while the component is enabled and its node is active in the hierarchy,
// except onCreate, which runs once, the first time the node is active, and onDestroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node& node() const { return *node_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, node active in the hierarchy and not yet torn down: the component gets its hooks.
    bool isLive() const { return live_; }

    // Data fields that templates can set, by name. Override to expose fields.
    virtual void reflect(Fields& fields);

    // Starts a timed routine owned by this component. It runs at once up to its first wait, and
    // ends without resuming when the component is disabled or destroyed.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // Lifecycle, in the order the engine calls them.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    // The defaults mark the hook unused, so the engine stops calling it.
    virtual void onFixedUpdate(float /*dt*/) { idleHooks_ |= 1u << kFixedUpdate; }
    virtual void onUpdate(float /*dt*/) { idleHooks_ |= 1u << kUpdate; }
    virtual void onLateUpdate(float /*dt*/) { idleHooks_ |= 1u << kLateUpdate; }
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Physics reports: a new contact between two solid colliders, and trigger overlaps.
    virtual void onContactBegin(const Contact& /*contact*/) {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}

    enum Hook { kFixedUpdate, kUpdate, kLateUpdate, kHookCount };

protected:
    // The hook only serves the picture (a billboard's turn, a trail's points): the engine skips
    // it while nothing is drawn. Call it in the constructor.
    void tickOnlyWhenDrawing(Hook hook) { drawingHooks_ |= 1u << hook; }
    // The run of the node's scene, or null out of every scene: how the engine's own components
    // reach its services (game behaviours use Engine::current()).
    SceneRuntime* runtime() const;

private:
    friend class Node;
    friend class Engine;
    friend class TickList;

    bool skipsHook(Hook hook) const { return (idleHooks_ >> hook) & 1u; }
    bool drawsOnly(Hook hook) const { return (drawingHooks_ >> hook) & 1u; }
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    unsigned idleHooks_ = 0;
    unsigned drawingHooks_ = 0;
    int tickIndex_[kHookCount] = {-1, -1, -1};
};

}  // namespace engine
