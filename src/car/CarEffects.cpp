#include "car/CarEffects.h"

#include "engine/assets/Assets.h"
#include "engine/run/Engine.h"

namespace carEffects {

engine::Node* spawn(const char* path, engine::Node* parent) {
    engine::Engine& engine = engine::Engine::current();
    // A bump builds one in every match many times over: most of a headless run's templates.
    if (!engine.isDrawing()) return nullptr;
    return engine.assets().instantiate(path, parent);
}

}  // namespace carEffects
