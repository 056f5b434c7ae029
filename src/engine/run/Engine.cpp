/*
 * Drives the frame and carries components and nodes through their lifecycle. Changes made by hooks
 * are mostly queued: syncComponent puts a newly live component in pendingStart_, destroy() puts a
 * node in pendingDestroy_ or delayedDestroy_, and frame() empties these queues at fixed points.
 * The queues and the physics events hold weak references, because game code run in between may
 * delete what they name. The flags on components and nodes (created_, live_, started_,
 * startQueued_, destroying_) keep a hook or a request from being carried out twice, so they are
 * set before the hook they guard is called.
 */
#include "engine/run/Engine.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsEvents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/run/Platform.h"
#include "engine/sceneloading/SceneManager.h"

namespace engine {

namespace {
// Set first in the constructor and cleared last in the destructor, so services being built and
// shutdown hooks can still call Engine::current().
Engine* currentEngine = nullptr;
// Enabling a component may enable others in its onStart; a chain longer than this is a bug.
constexpr int kMaxStartRounds = 64;

// Calls one hook on every live behaviour of a node. The hook may deactivate or destroy things,
// so the node and the list are checked again before each call.
template <class Hook>
void deliver(const WeakRef<Node>& node, Hook hook) {
    // The size is read afresh on each turn, so a component that a hook appends to the node is
    // reached in the same delivery.
    for (std::size_t i = 0;; ++i) {
        Node* n = node.get();
        if (!n || i >= n->components().size()) return;
        Component* c = n->components()[i].get();
        if (c->isLive()) hook(*c);
    }
}

void sendTriggerEvent(TriggerEvent::Kind kind, Component& c, Collider& other) {
    if (kind == TriggerEvent::Kind::Enter) c.onTriggerEnter(other);
    else if (kind == TriggerEvent::Kind::Stay) c.onTriggerStay(other);
    else c.onTriggerExit(other);
}

// Gone, or handed for destruction by a reaction earlier in the same step's events.
bool going(const Collider* c) { return !c || c->node().handedForDestruction(); }
}  // namespace

Engine::Engine(EngineConfig config) : config_(config), random_(config.seed) {
    assert(!currentEngine && "only one engine at a time");
    currentEngine = this;
    platform_ = std::make_unique<Platform>(*this);
    assets_ = std::make_unique<Assets>();
    scenes_ = std::make_unique<SceneManager>(*assets_, platform_->sceneEvents(), *this);
    physics_ = std::make_unique<PhysicsWorld>(transforms(), assets_.get());
    // The scenes need the assets, so the assets learn of the active scene only here, through a
    // callback. The null test matters in the destructor, where scenes_ is reset before assets_.
    assets_->setActiveScene([this] { return scenes_ ? scenes_->activeScene() : nullptr; });
}

Engine::~Engine() {
    platform_->closeWindow();
    // Scenes unload while physics and services still exist, so that their hooks can use them.
    // After physics_ is reset, destroy() relies on its own null test.
    scenes_->unloadAll();
    physics_.reset();
    // Set before the hooks run, for atShutdown asserts on it: adding to the vector during the walk
    // could invalidate its iterators.
    shutDown_ = true;
    for (auto hook = atShutdown_.rbegin(); hook != atShutdown_.rend(); ++hook) (*hook)();
    scenes_.reset();
    assets_.reset();
    platform_.reset();
    currentEngine = nullptr;
}

Engine& Engine::current() {
    assert(currentEngine && "no engine is running");
    return *currentEngine;
}

bool Engine::exists() { return currentEngine != nullptr; }

Settings& Engine::settings() { return platform_->settings(); }
SceneEvents& Engine::sceneEvents() { return platform_->sceneEvents(); }
RenderWorld& Engine::renderWorld() { return platform_->renderWorld(); }
TextRasterizer& Engine::text() { return platform_->text(); }
Audio& Engine::audio() { return platform_->audio(); }
Gestures& Engine::gestures() { return platform_->gestures(); }
UiInput& Engine::ui() { return platform_->ui(); }
InputFeed& Engine::input() { return platform_->input(); }
HostBridge& Engine::host() { return platform_->host(); }

void Engine::atShutdown(std::function<void()> hook) {
    assert(!shutDown_ && "nothing joins the run as it ends");
    atShutdown_.push_back(std::move(hook));
}

bool Engine::isDrawing() const { return drawing_ || platform_->hasWindow(); }

void Engine::runFrames(int count, float frameTime) {
    for (int i = 0; i < count; ++i) {
        frame(frameTime);
        platform_->draw();
    }
}

void Engine::runFor(float seconds, float frameTime) {
    // The small tolerance absorbs rounding in the summed frame times. With 0.02f frames, 50 of
    // them add up to just under 1.0, and runFor(1) would otherwise run a 51st.
    const double end = time_ + seconds - 1e-6;
    while (time_ < end) {
        frame(frameTime);
        platform_->draw();
    }
}

void Engine::frame(float frameTime) {
    ++frameCount_;
    deltaTime_ = frameTime;
    time_ += frameTime;

    scenes_->processRequests();
    runPendingStarts();

    // Time left over carries to the next frame. With a step of 0.02, a frame of 0.05 s runs two
    // ticks and keeps 0.01.
    physicsAccumulator_ += frameTime;
    int steps = 0;
    // The tolerance keeps float frame times that equal the step from skipping a tick.
    while (physicsAccumulator_ + 1e-7 >= config_.fixedStep && steps < config_.maxPhysicsStepsPerFrame) {
        physicsTick();
        physicsAccumulator_ -= config_.fixedStep;
        ++steps;
    }
    // At the cap at most one step of backlog survives. With the defaults, a 0.5 s frame runs 8
    // ticks (0.16 s) and the remaining 0.34 is cut to 0.02.
    if (steps == config_.maxPhysicsStepsPerFrame)
        physicsAccumulator_ = std::min<double>(physicsAccumulator_, config_.fixedStep);
    // The tolerance in the loop can let a tick run slightly early and leave a tiny negative rest,
    // which is dropped here.
    physicsAccumulator_ = std::max(0.0, physicsAccumulator_);

    // What went live during the physics ticks gets its onStart before this frame's onUpdate.
    runPendingStarts();
    update(frameTime);
    routines_.resumeDue(time_, frameCount_);
    lateUpdate(frameTime);
    destroyPending();
    compactLive();
    if (endOfFrame_) endOfFrame_();
}

void Engine::physicsTick() {
    fixedUpdate(config_.fixedStep);
    deliverPhysicsEvents(physics_->step(config_.fixedStep));
}

// A reaction may destroy either side, so both are read again before each delivery.
void Engine::deliverPhysicsEvents(const StepEvents& events) {
    for (const ContactBeginEvent& ev : events.contactBegins) {
        Collider* a = ev.a.get();
        Collider* b = ev.b.get();
        if (going(a) || going(b)) continue;
        const Contact forA{*a, *b, ev.point, ev.normalOnB};
        deliver(WeakRef<Node>(&a->node()), [&](Component& c) { c.onContactBegin(forA); });
        // If A's reactions handed either side for destruction, B hears nothing of this contact.
        if (going(a = ev.a.get()) || going(b = ev.b.get())) continue;
        const Contact forB{*b, *a, ev.point, -ev.normalOnB};
        deliver(WeakRef<Node>(&b->node()), [&](Component& c) { c.onContactBegin(forB); });
    }
    for (const TriggerEvent& ev : events.triggers) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? ev.a : ev.b).get();
            Collider* other = (side == 0 ? ev.b : ev.a).get();
            if (going(self) || going(other)) break;
            // Several components may react in one delivery, and an earlier one may destroy the
            // other collider, so it is looked up again for each of them.
            const WeakRef<Collider> otherRef(other);
            deliver(WeakRef<Node>(&self->node()), [&](Component& c) {
                if (Collider* o = otherRef.get(); !going(o)) sendTriggerEvent(ev.kind, c, *o);
            });
        }
    }
}

void Engine::syncLifecycle(Node& root) {
    for (std::size_t i = 0; i < root.components_.size(); ++i) syncComponent(*root.components_[i]);
    for (std::size_t i = 0; i < root.children_.size(); ++i) syncLifecycle(*root.children_[i]);
}

// Brings one component in line with its enabled flag and its node's active state; with nothing
// changed it does nothing. onCreate runs once, when the node is first active, even if the
// component is disabled.
void Engine::syncComponent(Component& c) {
    Node& node = *c.node_;
    if (node.activeInHierarchy() && !c.created_) {
        c.created_ = true;
        c.onCreate();
    }
    // Worked out after onCreate, which may itself have switched the component or its node off.
    const bool shouldLive = node.activeInHierarchy() && c.enabled_;
    if (shouldLive && !c.live_) {
        c.live_ = true;
        for (TickList& list : ticks_) list.add(c);
        // A component switched off and on again before its first frame is still queued only once.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.emplace_back(&c);
        }
        c.onEnable();
    } else if (!shouldLive && c.live_) {
        c.live_ = false;
        for (TickList& list : ticks_) list.remove(c);
        c.stopAllRoutines();
        c.onDisable();
    }
}

// Calls no hook. An entry left in pendingStart_ does no harm: it is weak, and runPendingStarts
// skips what is not live.
void Engine::forget(Component& c) {
    for (TickList& list : ticks_) list.remove(c);
    c.live_ = false;
    routines_.stopOwnedBy(c);
}

void Engine::startRoutine(Component& owner, Routine routine) {
    routines_.start(owner, std::move(routine), time_, frameCount_);
}

void Engine::stopRoutines(Component& owner) { routines_.stopOwnedBy(owner); }

void Engine::runPendingStarts() {
    for (int round = 0; round < kMaxStartRounds && !pendingStart_.empty(); ++round) {
        std::vector<WeakRef<Component>> batch;
        // Components enabled by these onStart calls land in the emptied queue and start in the
        // next round; what remains after the last round waits for the next call.
        batch.swap(pendingStart_);
        for (const WeakRef<Component>& ref : batch) {
            Component* c = ref.get();
            if (!c) continue;
            // Cleared before the checks, so a component skipped for being disabled can queue again
            // when it is enabled.
            c->startQueued_ = false;
            // What goes at the end of this frame has no first frame (a page pushed and popped
            // at once never binds).
            if (!c->live_ || c->started_ || c->node_->handedForDestruction()) continue;
            c->started_ = true;
            c->onStart();
        }
    }
}

void Engine::fixedUpdate(float dt) {
    ticks_[Component::kFixedUpdate].run(isDrawing(), [dt](Component& c) { c.onFixedUpdate(dt); });
}

void Engine::update(float dt) {
    ticks_[Component::kUpdate].run(isDrawing(), [dt](Component& c) { c.onUpdate(dt); });
}

void Engine::lateUpdate(float dt) {
    ticks_[Component::kLateUpdate].run(isDrawing(), [dt](Component& c) { c.onLateUpdate(dt); });
}

void Engine::compactLive() {
    for (TickList& list : ticks_) list.compact();
}

void Engine::destroy(Node& node, float delay) {
    if (delay > 0.0f) {
        // The node is not marked yet, so it goes on living and colliding until destroyPending
        // finds the time reached at the end of a frame.
        delayedDestroy_.push_back({WeakRef<Node>(&node), time_ + delay});
        return;
    }
    if (node.destroying_) return;
    node.destroying_ = true;
    pendingDestroy_.emplace_back(&node);
    // Gone for the physics at once: what is going must not push, trigger or stop a cast in the
    // steps left before the end of the frame.
    if (physics_) physics_->leave(node);
}

void Engine::destroyPending() {
    for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
        if (it->at <= time_ + 1e-6) {
            // Without a delay, destroy() appends to pendingDestroy_ and not to the vector being
            // walked, and ignores a node already marked.
            if (Node* n = it->node.get()) destroy(*n);
            it = delayedDestroy_.erase(it);
        } else {
            ++it;
        }
    }
    // Destroy hooks may ask for more destruction; it is carried out in this same pass.
    while (!pendingDestroy_.empty()) {
        // A parent and its child may be in one batch; once the parent is deleted, the child's
        // reference reads null and is skipped.
        std::vector<WeakRef<Node>> batch;
        batch.swap(pendingDestroy_);
        for (const WeakRef<Node>& ref : batch)
            if (Node* n = ref.get()) destroyNow(*n);
    }
}

void Engine::destroyNow(Node& node) {
    node.destroying_ = true;
    // The whole subtree is disabled before the first onDestroy runs, and nothing is deleted until
    // both passes are over, so hooks can still reach the other nodes of the subtree.
    teardown(node);
    callDestroyHooks(node);
    std::unique_ptr<Node> owned;
    if (node.parent_) {
        owned = node.parent_->detach(node);
    } else if (node.scene_) {
        owned = node.scene_->detachRoot(node);
    }
    owned.reset();
}

void Engine::teardown(Node& node) {
    for (auto& c : node.components_) {
        if (!c->live_) continue;
        c->live_ = false;
        for (TickList& list : ticks_) list.remove(*c);
        c->stopAllRoutines();
        c->onDisable();
    }
    for (std::size_t i = 0; i < node.children_.size(); ++i) teardown(*node.children_[i]);
}

void Engine::callDestroyHooks(Node& node) {
    // Components whose node was never active had no onCreate and so get no onDestroy.
    for (std::size_t i = 0; i < node.components_.size(); ++i)
        if (node.components_[i]->created_) node.components_[i]->onDestroy();
    for (std::size_t i = 0; i < node.children_.size(); ++i) callDestroyHooks(*node.children_[i]);
}

}  // namespace engine
