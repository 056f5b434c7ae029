/*
 * Asks the engine once, at start, for a delayed destroy, so no countdown runs here.
 */
#include "device/DestroySelf.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/run/Engine.h"

void DestroySelf::reflect(engine::Fields& f) { f.field("liveTime", liveTime); }

void DestroySelf::onStart() { engine::Engine::current().destroy(node(), liveTime); }

BUMPER_COMPONENT(DestroySelf)
