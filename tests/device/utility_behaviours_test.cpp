/*
 * Runs small helper components on real nodes: one that destroys its node after a lifetime, one
 * that turns a label like the main camera, and one that reacts to the events of a text animation.
 * The tests step the engine in fixed frames of 0.02 s, so times are checked as frame counts. Nodes
 * that may vanish are watched through weak references, which turn empty when the node is
 * destroyed. The effect templates are loaded from the assets and must show something, log nothing
 * and be gone once their own lifetime has passed.
 */
#include "device/ChangeRotator.h"
#include "device/ChangeTextState.h"
#include "device/DestroySelf.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/TrailRenderer.h"
#include "support/EngineFixture.h"

using engine::Node;

namespace {

class DestroySelfLifetime : public EngineFixture {};

TEST_F(DestroySelfLifetime, DestroysItsNodeItsLifetimeAfterItsFirstFrame) {
    struct Case {
        float liveTime;
        int framesAlive;  // frames of 0.02 s the node is there at the end of
    };
    // At 0.02 s a frame, 0.1 s is 5 frames and 3 s is 150. A lifetime of 0 gives 0: the node is
    // already gone at the end of its first frame.
    for (const Case c : {Case{0.0f, 0}, Case{0.1f, 5}, Case{3.0f, 150}}) {
        Node& n = root("effect");
        n.addComponent<DestroySelf>().liveTime = c.liveTime;
        engine::WeakRef<Node> ref(&n);
        int alive = 0;
        // The cap of 200 lies above the longest case, so a node that is never destroyed ends the
        // loop with 200 and fails the comparison.
        for (int i = 0; i < 200 && ref; ++i) {
            frames(1);
            alive += ref ? 1 : 0;
        }
        EXPECT_EQ(alive, c.framesAlive) << c.liveTime;
    }
}

TEST_F(DestroySelfLifetime, TheTemplatesThreeSecondsUnlessItsCreatorSetsAnother) {
    Node* trail = engine().assets().instantiate("art/Effects/Prefabs/hittrail", &root("car"));
    ASSERT_NE(trail, nullptr);
    EXPECT_FLOAT_EQ(DestroySelf().liveTime, 3.0f);
    // The lifetime is changed before the node has had a frame. The runs below then stop at 7.9 s
    // and 8.1 s, on either side of the new 8 s.
    trail->getComponent<DestroySelf>()->liveTime = 8.0f;  // as an oil pickup does, in the same frame
    engine::WeakRef<Node> ref(trail);
    engine().runFor(7.9f, kFrame);
    EXPECT_TRUE(ref);
    engine().runFor(0.2f, kFrame);
    EXPECT_FALSE(ref);
}

TEST(EffectTemplates, EveryEffectLoadsCleanlyShowsSomethingAndDestroysItself) {
    for (const char* path :
         {"art/Effects/Prefabs/hittrail", "art/Effects/Prefabs/hit_explode", "art/Effects/Prefabs/magmaSurfaceSplash",
          "art/Effects/Prefabs/eatchiken", "art/Effects/Prefabs/eatoil", "art/Effects/Prefabs/ConfettiShowerRainbow"}) {
        // The capture is there before the engine, so lines written while the engine starts count
        // against the effect as well.
        engine::LogCapture log;
        engine::Engine engine;
        engine.scenes().createScene("t");
        Node* n = engine.assets().instantiate(path, nullptr);
        ASSERT_NE(n, nullptr) << path;
        const bool visible = n->getComponentInChildren<engine::MeshRenderer>() ||
                             n->getComponentInChildren<engine::TrailRenderer>() ||
                             n->getComponentInChildren<engine::ParticleEffect>();
        EXPECT_TRUE(visible) << path;
        const float life = n->getComponent<DestroySelf>()->liveTime;
        engine::WeakRef<Node> ref(n);
        // The extra 0.05 s is two and a half frames, room for the lifetime to round up to a whole
        // frame.
        engine.runFor(life + 0.05f, 0.02f);
        EXPECT_FALSE(ref) << path;
        EXPECT_TRUE(log.lines().empty()) << path;
    }
}

class Billboard : public EngineFixture {};

// Headless too: game code may read the label's rotation.
TEST_F(Billboard, TurnsLikeTheMainCameraEveryFrame) {
    Node& camera = root("cam");
    camera.setTag("MainCamera");
    camera.setLocalEulerAngles({40.0f, 120.0f, 0.0f});
    camera.addComponent<engine::Camera>();
    Node& car = root("car");
    car.setLocalEulerAngles({0.0f, -30.0f, 0.0f});
    Node& label = car.createChild("label");
    label.addComponent<ChangeRotator>();
    // The label is a child of the car and would turn with it, so the component has to undo the
    // car's yaw each time while the camera stands still.
    for (float yaw : {-30.0f, 75.0f}) {
        car.setLocalEulerAngles({0.0f, yaw, 0.0f});
        frames(1);
        // A quaternion and its negative are the same rotation, hence the absolute value: 1 means
        // equal rotations.
        EXPECT_NEAR(std::abs(glm::dot(label.rotation(), camera.rotation())), 1.0f, 1e-5f) << yaw;
    }
}

class KillText : public EngineFixture {
protected:
    engine::Animator& text() {
        Node& n = root("killText");
        auto& animator = n.addComponent<engine::Animator>();
        // The idle state loops without events. The second one raises stopAnimation at 0.5 s and
        // ASetInVisible at its end, 1 s, and ChangeTextState on the same node answers them.
        animator.addState({"killtext0", 0.5f, true, "", {}, {}});
        animator.addState({"killtext1", 1.0f, false, "", {{0.5f, "stopAnimation"}, {1.0f, "ASetInVisible"}}, {}});
        n.addComponent<ChangeTextState>();
        animator.play("killtext0");
        return animator;
    }
};

TEST_F(KillText, StopAnimationFreezesTheTextWhereItIs) {
    engine::Animator& a = text();
    a.play("killtext1");
    // 30 frames are 0.6 s: past the event at 0.5 s but short of the one at 1 s, which would change
    // the state.
    frames(30);
    EXPECT_EQ(a.speed, 0.0f);
    const float frozenAt = a.stateTime();
    frames(100);
    EXPECT_FLOAT_EQ(a.stateTime(), frozenAt);
    EXPECT_EQ(a.currentStateName(), "killtext1");
}

TEST_F(KillText, ASetInVisiblePlaysTheHiddenStateFromItsStart) {
    engine::Animator& a = text();
    // Starting away from zero makes the return to time 0 below visible, since the state's name
    // stays the same.
    a.play("killtext0", 0, 0.5f);
    a.node().getComponent<ChangeTextState>()->ASetInVisible();
    EXPECT_EQ(a.currentStateName(), "killtext0");
    EXPECT_EQ(a.stateTime(), 0.0f);
    // Raised by the end of the visible clip.
    a.play("killtext1", 0, 0.6f);
    // Starting at 0.6 skips the event at 0.5, which would freeze the clip; 25 frames, 0.5 s, then
    // carry it past its end at 1 s.
    frames(25);
    EXPECT_EQ(a.currentStateName(), "killtext0");
}

}  // namespace
