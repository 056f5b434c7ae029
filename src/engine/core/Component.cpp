#include "engine/core/Component.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

// What is not in a scene has nothing of the run to leave or stop.
SceneRuntime* Component::runtime() const { return node_ && node_->scene() ? &node_->scene()->runtime() : nullptr; }

Component::~Component() {
    if (SceneRuntime* run = runtime()) run->forget(*this);
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (SceneRuntime* run = runtime()) run->syncLifecycle(*node_);
}

void Component::reflect(Fields& /*fields*/) {}

void Component::startRoutine(Routine routine) {
    if (!live_) return;  // an inactive component runs no routines
    runtime()->startRoutine(*this, std::move(routine));
}

void Component::stopAllRoutines() {
    if (SceneRuntime* run = runtime()) run->stopRoutines(*this);
}

}  // namespace engine
