// Values the engine's own components cannot mean are told, one line each, and replaced by the
// field's default; nothing sized by them grows.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleEffect.h"
#include "support/EngineFixture.h"

namespace {

// One component with one bad value. The expected line is kept without its prefix, which is the
// same for each row as they share one template path.
struct ValueCase {
    const char* name;
    const char* component;  // one component's JSON
    const char* line;       // after "t/c: component "
};

class ComponentValueTest : public EngineFixture, public ::testing::WithParamInterface<ValueCase> {};

// Builds a node from the bad component and compares the whole list of errors, so a second line
// fails as much as a missing one. The node must still come out: a bad value does not stop the
// build.
TEST_P(ComponentValueTest, IsToldAndLeftAtItsDefault) {
    const ValueCase& c = GetParam();
    engine().assets().addInline("t/c", std::string(R"({"components":[)") + c.component + "]}");
    engine::LogCapture log;
    engine::Node* n = engine().assets().instantiate("t/c", &root());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{std::string("t/c: component ") + c.line});
    // Lets the component run with its replaced value. Nothing is checked afterwards; getting
    // through the frames is the test.
    frames(2);
}

// "from 0" includes zero, "above 0" does not. 99999999999 cut to 32 bits would be 1215752191, and
// the message quotes the full number, so the range has to be checked before the value is narrowed.
// 1e39 is beyond the largest float, about 3.4e38, and is likewise quoted as written. A bad list is
// described without its value. The defaults in these texts are the components' own, so changing
// one there means changing its row here.
INSTANTIATE_TEST_SUITE_P(
    Engine, ComponentValueTest,
    ::testing::Values(
        ValueCase{"TwoBillionParticles", R"({"type":"BurstEffect","count":2000000000})",
                  "BurstEffect field 'count' must be an integer from 0 to 10000, not 2000000000; using the default 24"},
        ValueCase{
            "ACountThatWrapsToABillion", R"({"type":"SplashEffect","count":99999999999})",
            "SplashEffect field 'count' must be an integer from 0 to 10000, not 99999999999; using the default 32"},
        ValueCase{"ALimitOfTwoBillion", R"({"type":"ShowerEffect","maxParticles":2000000000})",
                  "ShowerEffect field 'maxParticles' must be an integer from 0 to 10000, not 2000000000; using the "
                  "default 256"},
        ValueCase{"ARateWithoutEnd", R"({"type":"ShowerEffect","rate":1e30})",
                  "ShowerEffect field 'rate' must be a number from 0 to 10000, not 1e+30; using the default 60"},
        ValueCase{
            "ANegativeLifetime", R"({"type":"BurstEffect","lifetime":-1})",
            "BurstEffect field 'lifetime' must be a number above 0 and at most 3600, not -1; using the default 0.8"},
        ValueCase{"ANegativeMass", R"({"type":"RigidBody","mass":-5})",
                  "RigidBody field 'mass' must be a number above 0 and at most 1000000, not -5; using the default 1"},
        ValueCase{"ANegativeRadius", R"({"type":"SphereCollider","radius":-0.5})",
                  "SphereCollider field 'radius' must be a number above 0 and at most 10000, not -0.5; using the "
                  "default 0.5"},
        ValueCase{"ARadiusBeyondAFloat", R"({"type":"CapsuleCollider","radius":1e39})",
                  "CapsuleCollider field 'radius' must be a number above 0 and at most 10000, not 1e+39; using the "
                  "default 0.5"},
        ValueCase{"AFlatBox", R"({"type":"BoxCollider","size":[1,0,1]})",
                  "BoxCollider field 'size' must be a list of 3 numbers, each above 0 and at most 10000; using the "
                  "default [1, 1, 1]"},
        ValueCase{"AFourthAxis", R"({"type":"CapsuleCollider","direction":3})",
                  "CapsuleCollider field 'direction' must be an integer from 0 to 2, not 3; using the default 1"},
        ValueCase{"ABounceThatGainsSpeed", R"({"type":"SphereCollider","restitution":2})",
                  "SphereCollider field 'restitution' must be a number from 0 to 1, not 2; using the default 0"}),
    [](const ::testing::TestParamInfo<ValueCase>& param) { return std::string(param.param.name); });

using ComponentValues = EngineFixture;

// Looks at the particles themselves and not at the messages: the sizes must come from the
// defaults, 24 for the burst and 256 as the shower's upper limit.
TEST_F(ComponentValues, AnEffectFromBadCountsHoldsNoMoreThanItsDefaults) {
    engine().assets().addInline("t/fx", R"({"components":[{"type":"BurstEffect","count":2000000000,"lifetime":5},
        {"type":"ShowerEffect","rate":1e30,"maxParticles":99999999999,"lifetime":5}]})");
    engine::Node* n = engine().assets().instantiate("t/fx", &root());
    ASSERT_NE(n, nullptr);
    // 50 frames are 1 s, well within the valid lifetime of 5 s, so no particle has died yet and
    // the count below is the full burst.
    frames(50);
    EXPECT_EQ(n->getComponent<engine::BurstEffect>()->particles().size(), 24u);
    // An upper bound and not an exact count: at the default rate of 60 a second the shower is
    // still far from its limit of 256.
    EXPECT_LE(n->getComponent<engine::ShowerEffect>()->particles().size(), 256u);
}

}  // namespace
