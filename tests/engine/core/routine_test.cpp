/*
 * Follows coroutines started from a component's onStart through waits in game time, and checks
 * that their frames are freed when they finish or are stopped. One engine frame advances time by
 * 0.02 s. onStart runs in the first frame after the component is added, so a test can still set
 * its fields before that. Each routine holds a Sentinel as a local, whose count falls back to zero
 * once the coroutine frame is gone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/run/Engine.h"
#include "support/EngineFixture.h"

namespace {

// Counts live instances, so a test can see that a routine's frame was freed.
struct Sentinel {
    // Keeps a reference, so the counter must outlive the routine's frame.
    explicit Sentinel(int& alive) : alive_(alive) { ++alive_; }
    ~Sentinel() { --alive_; }
    int& alive_;
};

class Waiter : public engine::Component {
public:
    std::vector<double> resumedAt;
    int sentinels = 0;

    engine::Routine waitTwice(float firstWait, float secondWait) {
        Sentinel s(sentinels);
        co_await engine::wait(firstWait);
        resumedAt.push_back(engine::Engine::current().time());
        co_await engine::wait(secondWait);
        resumedAt.push_back(engine::Engine::current().time());
    }
    void onStart() override { startRoutine(waitTwice(first, second)); }
    float first = 1.0f;
    float second = 0.5f;
};

using RoutineTest = EngineFixture;

TEST_F(RoutineTest, ResumesOnceTheWaitIsOverInGameTime) {
    auto& w = root().addComponent<Waiter>();
    frames(1);  // starts at t = 0.02
    frames(49);
    // The wait of 1 s begun at t = 0.02 ends at 1.02, and these 50 frames reach only 1.00.
    EXPECT_TRUE(w.resumedAt.empty());
    frames(1);  // t = 1.02
    ASSERT_EQ(w.resumedAt.size(), 1u);
    EXPECT_NEAR(w.resumedAt[0], 1.02, 1e-6);
    frames(25);
    ASSERT_EQ(w.resumedAt.size(), 2u);
    EXPECT_NEAR(w.resumedAt[1], 1.52, 1e-6);
    EXPECT_EQ(w.sentinels, 0) << "a finished routine frees its frame";
    EXPECT_EQ(engine().routines().size(), 0u);
}

TEST_F(RoutineTest, ZeroWaitResumesNextFrameNotTheSame) {
    auto& w = root().addComponent<Waiter>();
    w.first = 0.0f;
    frames(1);
    EXPECT_TRUE(w.resumedAt.empty());
    frames(1);
    EXPECT_EQ(w.resumedAt.size(), 1u);
}

TEST_F(RoutineTest, EndsWithoutResumingWhenItsNodeIsDestroyed) {
    struct Counting : engine::Component {
        int* alive = nullptr;
        int* resumed = nullptr;
        engine::Routine run() {
            Sentinel s(*alive);
            co_await engine::wait(0.5f);
            ++*resumed;
        }
        void onStart() override { startRoutine(run()); }
    };
    // Kept in the test and not in the component, which goes away with its node before they are
    // read.
    int alive = 0;
    int resumed = 0;
    engine::Node& n = root().createChild("x");
    auto& c = n.addComponent<Counting>();
    c.alive = &alive;
    c.resumed = &resumed;
    frames(1);
    EXPECT_EQ(alive, 1);
    engine().destroy(n);
    frames(1);
    EXPECT_EQ(alive, 0) << "the routine's frame, with its locals, is freed";
    EXPECT_EQ(engine().routines().size(), 0u);
    frames(100);
    EXPECT_EQ(resumed, 0);
}

TEST_F(RoutineTest, DeactivatingTheNodeStopsItsRoutines) {
    engine::Node& n = root().createChild("x");
    auto& w = n.addComponent<Waiter>();
    frames(1);
    n.setActive(false);
    // No frame has run since setActive, so the routine must have been freed within that call.
    EXPECT_EQ(w.sentinels, 0);
    n.setActive(true);
    frames(100);
    EXPECT_TRUE(w.resumedAt.empty()) << "a stopped routine is not resumed when the node comes back";
}

TEST_F(RoutineTest, ARoutineMayDeactivateItsOwnNode) {
    struct SelfStopper : engine::Component {
        int sentinels = 0;
        bool after = false;
        engine::Routine run() {
            Sentinel s(sentinels);
            co_await engine::wait(0.1f);
            node().setActive(false);  // stops this very routine while it runs
            co_await engine::wait(0.1f);
            after = true;
        }
        void onStart() override { startRoutine(run()); }
    };
    auto& c = root().createChild("x").addComponent<SelfStopper>();
    // The second wait would end near t = 0.22. 20 frames reach 0.40, so a routine that went on
    // would have set the flag by then.
    frames(20);
    EXPECT_FALSE(c.after);
    EXPECT_EQ(c.sentinels, 0);
}

}  // namespace
