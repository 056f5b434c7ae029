#pragma once

#include <cstdint>

#include "engine/core/Routine.h"
#include "engine/core/TransformClock.h"

namespace engine {

class Assets;
class Audio;
class Component;
class Node;
class RenderWorld;
class TextRasterizer;

// The run that the nodes of a scene live in, told by them as what is live changes: the engine
// is one. Nodes and components reach it through their scene, so that the floor of the engine
// knows nothing of the services above it.
class SceneRuntime {
public:
    // The nodes' changes of transform, counted for the caches of world poses.
    TransformClock& transforms() { return transforms_; }

    // The run's services and clock, as the engine's own components reach them: through their
    // node's scene. Game behaviours reach the same through Engine::current().
    virtual RenderWorld& renderWorld() = 0;
    virtual Audio& audio() = 0;
    virtual Assets& assets() = 0;
    virtual TextRasterizer& text() = 0;
    virtual double time() const = 0;
    virtual std::uint64_t frameCount() const = 0;
    // Whether frames are drawn (see Component::tickOnlyWhenDrawing).
    virtual bool isDrawing() const = 0;

    // A node (and what is below it) may have come to life or gone: its components' hooks follow.
    virtual void syncLifecycle(Node& root) = 0;
    // The component is going: it leaves every list of the run.
    virtual void forget(Component& component) = 0;
    virtual void startRoutine(Component& owner, Routine routine) = 0;
    virtual void stopRoutines(Component& owner) = 0;

protected:
    SceneRuntime() = default;
    ~SceneRuntime() = default;
    SceneRuntime(const SceneRuntime&) = delete;
    SceneRuntime& operator=(const SceneRuntime&) = delete;

private:
    TransformClock transforms_;
};

}  // namespace engine
