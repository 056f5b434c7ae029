#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"

namespace {

// What a run leaves behind that the next engine of the same process could see.
struct RunTraces {
    int firstDraw = 0;
    std::uint32_t firstCollider = 0;
    std::vector<std::string> errors;
    bool operator==(const RunTraces&) const = default;
};

RunTraces playOnce() {
    engine::LogCapture log;
    engine::EngineConfig config;
    config.seed = 99;
    engine::Engine engine(config);
    RunTraces traces;
    engine::Node& root = engine.scenes().createScene("Test").createRoot("Root");
    traces.firstDraw = engine.random().rangeInt(0, 1000000);
    traces.firstCollider = root.createChild("ball").addComponent<engine::SphereCollider>().serial();
    root.createChild("bad").addComponent<engine::MeshRenderer>().mesh = "noSuchMesh";
    root.createChild("bad again").addComponent<engine::MeshRenderer>().mesh = "noSuchMesh";
    engine.runFrames(2, 0.02f);
    for (engine::Node* n : {root.findChild("bad"), root.findChild("bad again")})
        n->getComponent<engine::MeshRenderer>()->meshData();
    traces.errors = log.errors();
    return traces;
}

// Two engines made one after the other in one process share nothing of a run: the second draws
// the same numbers from the same seed, numbers its colliders from one again and tells a broken
// mesh again (once, as the first did).
TEST(FreshEngine, StartsAsTheOneBeforeItDidWithNothingOfItsRun) {
    const RunTraces first = playOnce();
    ASSERT_EQ(first.errors.size(), 1u);
    EXPECT_EQ(first.firstCollider, 1u);
    EXPECT_EQ(playOnce(), first);
}

}  // namespace
