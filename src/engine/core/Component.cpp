/*
 * The component's side of the lifecycle: it keeps its own flags and hands each change to the
 * running engine, which does the work.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"

namespace engine {

Component::~Component() {
    // A component may outlive the engine; there are then no lists to leave.
    if (Engine::exists()) Engine::current().forget(*this);
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without a node in a scene only the flag changes.
    if (node_ && node_->scene() && Engine::exists()) Engine::current().syncLifecycle(*node_);
}

void Component::reflect(Fields& /*fields*/) {}

void Component::startRoutine(Routine routine) {
    Engine& engine = Engine::current();
    if (!live_) return;  // an inactive component runs no routines
    engine.routines().start(*this, std::move(routine), engine.time(), engine.frameCount());
}

void Component::stopAllRoutines() {
    if (Engine::exists()) Engine::current().routines().stopOwnedBy(*this);
}

}  // namespace engine
