/*
 * Pins down when the engine calls component hooks and when nodes really go away, by letting
 * recorders write to a journal that is compared with the exact expected order. Adding a component
 * to an active node runs create and enable at once, start waits for the next frame, and
 * destruction waits for the end of a frame. Tests therefore clear the journal between steps to
 * isolate what one call or one frame adds. The last tests need no engine and check transforms and
 * child lookup on bare nodes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/Engine.h"
#include "support/EngineFixture.h"

namespace {

using engine::Node;

// Writes "<name>.<hook>" into a shared journal for every hook it receives.
class Recorder : public engine::Component {
public:
    // Without `ticks` the fixed, update and late hooks stay out of the journal, which keeps the
    // creation and destruction lists short. The journal is held by reference and must outlive the
    // component.
    Recorder(std::vector<std::string>& journal, std::string name, bool ticks = false)
        : journal_(journal), name_(std::move(name)), ticks_(ticks) {}

    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onFixedUpdate(float) override {
        if (ticks_) note("fixed");
    }
    void onUpdate(float) override {
        if (ticks_) note("update");
    }
    void onLateUpdate(float) override {
        if (ticks_) note("late");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* hook) { journal_.push_back(name_ + "." + hook); }
    std::vector<std::string>& journal_;
    std::string name_;
    bool ticks_;
};

class LifecycleTest : public EngineFixture {
protected:
    // The engine is shut down here because this body runs before `journal` is destroyed, so a hook
    // called during shutdown still has a journal to write to.
    ~LifecycleTest() override { shutdownEngine(); }
    std::vector<std::string> journal;
};

TEST_F(LifecycleTest, OneFrameRunsEveryHookInOrder) {
    Node& n = root();
    n.addComponent<Recorder>(journal, "a", true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.create", "a.enable"}));
    journal.clear();

    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, PhysicsTicksFollowTheFixedStepNotTheFrame) {
    root().addComponent<Recorder>(journal, "a", true);
    journal.clear();
    engine().frame(0.05f);  // two steps of 0.02, 0.01 carried over
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.fixed"), 2);
    journal.clear();
    engine().frame(0.01f);  // the carried 0.01 completes a third
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.fixed"), 1);
    journal.clear();
    // Five seconds would be 250 steps of 0.02; the limit is read from a default config so that the
    // test follows a change to it.
    engine().frame(5.0f);  // a stall runs a bounded number of steps
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.fixed"), engine::EngineConfig{}.maxPhysicsStepsPerFrame);
}

TEST_F(LifecycleTest, InactiveNodeGetsNoTicksAndWakesTheFrameAfterActivation) {
    Node& parent = root();
    Node& child = parent.createChild("child");
    // Deactivated before the recorder is added; on an active node, create and enable would run
    // inside addComponent.
    child.setActive(false);
    child.addComponent<Recorder>(journal, "c", true);
    frames(2);
    EXPECT_TRUE(journal.empty()) << "nothing runs, not even create, on a node never active";

    child.setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.create", "c.enable"}));
    journal.clear();
    frames(1);
    EXPECT_EQ(journal.front(), "c.start");

    journal.clear();
    // The child keeps its own active flag and is inactive only through its parent. It gets one
    // disable and no ticks in the frame that follows.
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.disable"}));
}

TEST_F(LifecycleTest, ComponentEnabledDuringAFrameTickStartsNextFrame) {
    struct Spawner : engine::Component {
        std::vector<std::string>* journal = nullptr;
        bool done = false;
        void onUpdate(float) override {
            // Without this guard the second frame would spawn another recorder and add its hooks
            // to the journal.
            if (done) return;
            done = true;
            node().createChild("spawned").addComponent<Recorder>(*journal, "s", true);
        }
    };
    root().addComponent<Spawner>().journal = &journal;
    frames(1);
    // The spawned component misses even the late update of the frame that created it, so its first
    // tick always comes after its start.
    EXPECT_EQ(journal, (std::vector<std::string>{"s.create", "s.enable"}));
    journal.clear();
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"s.start", "s.fixed", "s.update", "s.late"}));
}

TEST_F(LifecycleTest, DestroyIsCarriedOutAtTheEndOfTheFrame) {
    struct Killer : engine::Component {
        Node* victim = nullptr;
        bool victimStillThere = false;
        void onUpdate(float) override {
            if (!victim) return;
            engine::Engine::current().destroy(*victim);
            // Looks into the victim right after asking for its destruction: the node and its
            // subtree stay usable for the rest of the hook.
            victimStillThere = victim->findChild("grandchild") != nullptr;
            victim = nullptr;
        }
    };
    Node& parent = root();
    Node& victim = parent.createChild("victim");
    victim.addComponent<Recorder>(journal, "v");
    victim.createChild("grandchild").addComponent<Recorder>(journal, "g");
    engine::WeakRef<Node> victimRef(&victim);
    auto& killer = parent.addComponent<Killer>();
    killer.victim = &victim;
    frames(1);
    journal.clear();

    EXPECT_FALSE(victimRef) << "gone after the end of the frame that asked";
    EXPECT_EQ(parent.childCount(), 0u);
    EXPECT_TRUE(killer.victimStillThere);

    // The same again, to see the hooks: disable for the whole subtree, then destroy.
    Node& second = parent.createChild("second");
    second.addComponent<Recorder>(journal, "v");
    second.createChild("grandchild").addComponent<Recorder>(journal, "g");
    killer.victim = &second;
    // Drops the create and enable notes of the new nodes. Both starts still appear below, because
    // the killer asks during update, after the frame has run its starts. Parents come before
    // children in each phase.
    journal.clear();
    frames(1);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"v.start", "g.start", "v.disable", "g.disable", "v.destroy", "g.destroy"}));
}

TEST_F(LifecycleTest, DelayedDestroyWaitsInGameTime) {
    Node& n = root().createChild("effect");
    engine::WeakRef<Node> ref(&n);
    // The delay is used up by frames, not by the clock: it is still pending after four and has run
    // out by the fifth.
    engine().destroy(n, 0.1f);
    frames(4);
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingTwiceOrADestroyedNodeIsHarmless) {
    Node& n = root().createChild("x");
    n.addComponent<Recorder>(journal, "x");
    engine().destroy(n);
    engine().destroy(n);
    // A delayed request on a node already due to go. Five frames cover 0.1 s in the test above, so
    // 40 cover this 0.5 s, and the request comes due long after the node is gone.
    engine().destroy(n, 0.5f);
    frames(40);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "x.destroy"), 1);
}

TEST_F(LifecycleTest, DestroyedBeforeItsFirstFrameStillGetsDestroy) {
    struct SpawnAndKill : engine::Component {
        std::vector<std::string>* journal = nullptr;
        void onUpdate(float) override {
            if (!journal) return;
            Node& n = node().createChild("x");
            n.addComponent<Recorder>(*journal, "x");
            engine::Engine::current().destroy(n);
            // Clearing the pointer makes this happen once, so the second frame can show that
            // nothing follows the destroy.
            journal = nullptr;
        }
    };
    root().addComponent<SpawnAndKill>().journal = &journal;
    frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"x.create", "x.enable", "x.disable", "x.destroy"}));
}

TEST_F(LifecycleTest, HandedForDestructionBeforeItsFirstFrameItGetsNoFirstFrameAndNoTicks) {
    Node& parent = root("parent");
    parent.addComponent<Recorder>(journal, "p", true);
    parent.createChild("child").addComponent<Recorder>(journal, "c", true);
    engine().destroy(parent);
    // Cleared after the request, so the disables listed below come from the frame and not from the
    // call to destroy. Neither start nor any tick appears, although both recorders take ticks.
    journal.clear();
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"p.disable", "c.disable", "p.destroy", "c.destroy"}));
}

TEST_F(LifecycleTest, RefsReadEmptyOnceTheirObjectIsGone) {
    Node& n = root().createChild("x");
    auto& component = n.addComponent<Recorder>(journal, "x");
    engine::WeakRef<Node> nodeRef(&n);
    engine::WeakRef<engine::Component> componentRef(&component);
    engine::WeakRef<engine::Component> copy = componentRef;
    engine().destroy(n);
    // Asking for destruction does not empty the references; they hold until the frame ends.
    EXPECT_TRUE(nodeRef && componentRef);
    frames(1);
    EXPECT_FALSE(nodeRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(copy);
    // Two references emptied by the same object's end still compare equal.
    EXPECT_TRUE(copy == componentRef);
}

TEST_F(LifecycleTest, DisablingAComponentStopsItsTicksOnly) {
    Node& n = root();
    auto& a = n.addComponent<Recorder>(journal, "a", true);
    n.addComponent<Recorder>(journal, "b", true);
    frames(1);
    // The disable note is written before the journal is cleared, so the list below holds only what
    // the frame ran: the other component of the same node carries on.
    a.setEnabled(false);
    journal.clear();
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"b.fixed", "b.update", "b.late"}));
}

TEST(TransformTest, WorldTransformComposesParents) {
    Node parent("p");
    parent.setLocalPosition({1, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    auto child = std::make_unique<Node>("c");
    child->setLocalPosition({1, 0, 0});
    // The parent takes ownership and `child` is empty afterwards, so the test goes on with the
    // returned reference.
    Node& c = parent.addChild(std::move(child));

    // Scale first, then rotation, then translation: (1,0,0) doubles to (2,0,0), turns to (0,0,-2)
    // and moves by the parent's (1,0,0) to (1,0,-2).
    const glm::vec3 p = c.position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, -2.0f, 1e-5f) << "heading 90 turns +x into -z";
    EXPECT_FLOAT_EQ(c.lossyScale().x, 2.0f);

    c.setPosition({5, 0, 0});
    EXPECT_NEAR(c.position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(c.position().z, 0.0f, 1e-5f);

    // The setter takes a world rotation. Under a parent turned by 90, a world heading of 30 is
    // stored as 30 - 90 = -60.
    c.setRotation(engine::quatFromEuler({0, 30, 0}));
    EXPECT_NEAR(c.localEulerAngles().y, -60.0f, 1e-3f);
    EXPECT_NEAR(c.eulerAngles().y, 30.0f, 1e-3f);
}

TEST(TransformTest, EulerAnglesRoundTrip) {
    for (glm::vec3 e : {glm::vec3(0, 45, 0), glm::vec3(10, -120, 5), glm::vec3(-30, 170, -80)}) {
        const glm::vec3 back = engine::eulerFromQuat(engine::quatFromEuler(e));
        // Different angle triples can describe one rotation, so the quaternions are compared
        // instead of the angles. The absolute value is needed because q and -q are the same
        // rotation.
        const float dot = std::abs(glm::dot(engine::quatFromEuler(back), engine::quatFromEuler(e)));
        EXPECT_NEAR(dot, 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(NodeTest, FindsChildrenByNameAndPath) {
    Node r("r");
    Node& a = r.createChild("a");
    a.createChild("b").createChild("c");
    r.createChild("a");  // a second "a": the first one is found
    EXPECT_EQ(r.findChild("a"), &a);
    ASSERT_NE(r.find("a/b/c"), nullptr);
    EXPECT_EQ(r.find("a/b/c")->name(), "c");
    // A path that breaks at any step gives null, while the empty path below gives the node itself.
    EXPECT_EQ(r.find("a/x"), nullptr);
    EXPECT_EQ(r.find(""), &r);
}

}  // namespace
