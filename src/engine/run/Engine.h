#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneRuntime.h"
#include "engine/core/TickList.h"

namespace engine {

class Assets;
class Audio;
class Gestures;
class HostBridge;
class InputFeed;
class Platform;
class PhysicsWorld;
class RenderWorld;
struct SceneEvents;
class SceneManager;
struct StepEvents;
class Settings;
class TextRasterizer;
class UiInput;

struct EngineConfig {
    float fixedStep = 0.02f;
    // A slow frame runs at most this many physics ticks; the rest of the backlog is dropped so
    // that the game slows down instead of spiralling.
    int maxPhysicsStepsPerFrame = 8;
    // The run's random numbers start here (--seed).
    std::uint64_t seed = Random::kDefaultSeed;
};

// One run of the game: owns the platform with its services (made first, gone last), the assets,
// the scenes and the physics, and the order of a frame. There is one engine at a time, reached
// with Engine::current(); tests create their own and drive it frame by frame.
//
// A frame: scene requests, first frames, physics ticks (each followed by a physics step and its
// reports), first frames of what the physics created, frame ticks, timed routines whose wait is
// over, late ticks, end-of-frame destruction. Drawing comes after it, from the platform.
class Engine final : public SceneRuntime {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    void frame(float frameTime);
    // One fixed step alone: physics-tick behaviours, then the world, then the step's contacts and
    // trigger events to the behaviours of both sides. Frames call it as time accrues; benchmarks
    // call it directly.
    void physicsTick();
    // Frames as the window's loop runs them, each drawn when a window is open, with no events.
    void runFrames(int count, float frameTime);
    // Runs frames of frameTime until `seconds` of game time have passed.
    void runFor(float seconds, float frameTime);

    float deltaTime() const { return deltaTime_; }
    float fixedDeltaTime() const { return config_.fixedStep; }
    double time() const override { return time_; }
    std::uint64_t frameCount() const override { return frameCount_; }

    Platform& platform() { return *platform_; }
    Settings& settings();
    SceneEvents& sceneEvents();
    RenderWorld& renderWorld() override;
    TextRasterizer& text() override;
    Audio& audio() override;
    Gestures& gestures();
    UiInput& ui();
    InputFeed& input();
    HostBridge& host();

    Assets& assets() override { return *assets_; }
    SceneManager& scenes() { return *scenes_; }
    PhysicsWorld& physics() { return *physics_; }
    RoutineScheduler& routines() { return routines_; }
    Random& random() { return random_; }

    // Destroys the node and its subtree at the end of this frame, or `delay` seconds from now.
    void destroy(Node& node, float delay = 0.0f);
    // Whether frames are drawn: a window is open, or a test acts as if one were. Without, hooks
    // that only serve the picture are skipped (see Component::tickOnlyWhenDrawing).
    bool isDrawing() const override;
    void setDrawing(bool drawing) { drawing_ = drawing; }
    // Called once per frame after everything else (for instance the settings store's flush).
    void setEndOfFrameHook(std::function<void()> hook) { endOfFrame_ = std::move(hook); }
    // For what lives as long as the run (the game's single objects): called as the engine goes,
    // after its scenes and before its services, the last added first.
    void atShutdown(std::function<void()> hook);

    // Lifecycle bookkeeping, called by nodes as they change.
    void syncLifecycle(Node& root) override;
    void forget(Component& component) override;
    void startRoutine(Component& owner, Routine routine) override;
    void stopRoutines(Component& owner) override;
    // Tears down and deletes a node now: disable, then destroy hooks, for the whole subtree.
    void destroyNow(Node& node);

private:
    void syncComponent(Component& c);
    void runPendingStarts();
    void fixedUpdate(float dt);
    void deliverPhysicsEvents(const StepEvents& events);
    void update(float dt);
    void lateUpdate(float dt);
    void destroyPending();
    void compactLive();
    void teardown(Node& node);
    void callDestroyHooks(Node& node);

    EngineConfig config_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<PhysicsWorld> physics_;
    RoutineScheduler routines_;
    Random random_;

    // Enabled components of active nodes, one list per per-frame hook.
    TickList ticks_[Component::kHookCount] = {TickList(Component::kFixedUpdate), TickList(Component::kUpdate),
                                              TickList(Component::kLateUpdate)};
    std::vector<WeakRef<Component>> pendingStart_;
    std::vector<WeakRef<Node>> pendingDestroy_;
    struct Delayed {
        WeakRef<Node> node;
        double at;
    };
    std::vector<Delayed> delayedDestroy_;

    bool drawing_ = false;
    std::function<void()> endOfFrame_;
    std::vector<std::function<void()>> atShutdown_;
    bool shutDown_ = false;
    float deltaTime_ = 0.0f;
    double time_ = 0.0;
    double physicsAccumulator_ = 0.0;
    std::uint64_t frameCount_ = 0;
};

}  // namespace engine
