// The headless loop: frames between the run's hooks, as the window's loop runs them, with the
// gestures' tick and the notional screen of a run without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Gestures.h"
#include "engine/input/InputRecording.h"
#include "engine/run/GameLoop.h"
#include "engine/widgets/UiInput.h"
#include "support/EngineFixture.h"

namespace {

class HeadlessLoopTest : public EngineFixture {};

TEST_F(HeadlessLoopTest, HooksRunAroundEachFrameUntilTheFramesOrTheRunEnd) {
    struct Case {
        const char* name;
        int frames;
        int endsBefore;  // the beforeFrame call that ends the run; 0: none does
        int framesRun;
    };
    for (const Case& c : {Case{"to the frame limit", 4, 0, 4}, Case{"ended by the hook", -1, 3, 2},
                          Case{"ended before the limit", 10, 1, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        const std::uint64_t before = engine().frameCount();
        engine::HeadlessRun run;
        run.frames = c.frames;
        run.beforeFrame = [&] {
            calls.push_back("before");
            return static_cast<int>(calls.size() + 1) / 2 != c.endsBefore;
        };
        run.afterFrame = [&] {
            EXPECT_EQ(engine().frameCount() - before, (calls.size() + 1) / 2) << "after the frame";
            calls.push_back("after");
        };
        engine::runHeadless(engine(), run);
        EXPECT_EQ(engine().frameCount() - before, static_cast<std::uint64_t>(c.framesRun));
        EXPECT_EQ(calls.size(), static_cast<std::size_t>(c.framesRun * 2 + (c.endsBefore ? 1 : 0)));
    }
}

TEST_F(HeadlessLoopTest, EachFrameTicksTheGesturesAndFeedsTheNotionalScreen) {
    engine::Gestures& gestures = engine().gestures();
    gestures.alwaysSendSwipe = true;
    int swipes = 0;
    gestures.swipe.connect([&swipes](const engine::Gesture&) { ++swipes; });
    engine().ui().setScreenSize({800.0f, 600.0f});
    engine().input().touchDown(0, {500, 500});
    engine().input().touchMove(0, {500, 300});
    engine::HeadlessRun run;
    run.frames = 3;
    engine::runHeadless(engine(), run);
    // The frame of the move has had its swipe; the two after it send the resting finger's.
    EXPECT_EQ(swipes, 2);
    EXPECT_EQ(engine().ui().screenSize(), glm::vec2(800.0f, 600.0f));
}

}  // namespace
