/*
 * Drives the countdown page in game time and checks when its ready picture, its go picture and its
 * own removal happen. The fixture's run helper pushes the page, samples its two animators after
 * each frame and collects first times in a Run, which the tests compare with the times set in
 * GameController. A listener registered for the page's pop stands for the match, which learns from
 * that message that the countdown is over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/widgets/Image.h"
#include "pages/PagesFixture.h"
#include "pages/PrePlayPage.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class CountdownPage : public PagesFixture {
protected:
    // Pushes the countdown as the start button does and runs it frame by frame, noting when
    // each step happened, in seconds after the push.
    struct Run {
        // Each time stays empty if its step did not happen during the run.
        std::optional<double> readyStarted, readyHidden, goStarted, popped;
        bool goShownEarly = false;  // the go picture was visible before its trigger
    };
    // seconds must reach past the pop, because the run ends by expecting exactly one pop message.
    Run runCountdown(float seconds) {
        HeardMessages& match = listenTo(UIMEssageType::PopPage, "PrePlayPage");
        const double pushed = now();
        manager().PushPage("Prefab/PrePlayPage");
        PrePlayPage* page = top<PrePlayPage>();
        EXPECT_NE(page, nullptr);
        if (!page) return {};
        // Weak references, since the page is popped while the loop still runs; after that they
        // read as null and the checks below skip them.
        const engine::WeakRef<engine::Animator> ready = page->ready, go = page->go;
        EXPECT_TRUE(ready && go);
        Run run;
        auto note = [&](std::optional<double>& when, bool happened) {
            // Keeps the first frame on which the step was seen; later frames do not overwrite it.
            if (happened && !when) when = now() - pushed;
        };
        while (now() - pushed < seconds) {
            frames(1);
            note(run.readyStarted, ready && ready->isPlaying("ready"));
            note(run.readyHidden, ready && !ready->node().activeSelf());
            note(run.goStarted, go && go->isPlaying("go"));
            note(run.popped, !match.heard.empty());
            // The picture counts as visible once its alpha is above zero, so a go that is drawn
            // before its animation plays is caught.
            if (go && !go->isPlaying("go") && go->node().getComponent<engine::Image>()->color.a > 0.0f)
                run.goShownEarly = true;
        }
        EXPECT_THAT(match.heard, ElementsAre("PopPage PrePlayPage"));
        return run;
    }
};

// Within one frame of 0.02 s after the time (the routines start on the page's first frame).
MATCHER_P(AtAbout, seconds, "") { return arg && *arg >= seconds - 1e-6 && *arg <= seconds + 0.041; }

TEST_F(CountdownPage, ReadyThenGoThenTheMatchIsToldThePageIsGone) {
    struct Case {
        float readyTime, showTime;
    };
    // The second case runs on the same scene as the first, with a new listener whose list starts
    // empty.
    for (const Case c : {Case{1.0f, 2.0f}, Case{0.3f, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.readyTime << " / " << c.showTime);
        GameController::instance().readyTime = c.readyTime;
        GameController::instance().showPrePlayPageTime = c.showTime;

        // The extra 0.2 s is ten frames of 0.02 s, enough for the pop to fall inside the run.
        const Run run = runCountdown(c.showTime + 0.2f);

        EXPECT_THAT(run.readyStarted, AtAbout(0.0));
        EXPECT_THAT(run.readyHidden, AtAbout(c.readyTime));
        EXPECT_THAT(run.goStarted, AtAbout(c.readyTime));
        EXPECT_FALSE(run.goShownEarly);
        EXPECT_THAT(run.popped, AtAbout(c.showTime));
        EXPECT_THAT(stack(), IsEmpty());
        EXPECT_EQ(canvas().findChild("PrePlayPage"), nullptr);
    }
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(CountdownPage, AReadyTimeLongerThanTheCountdownNeverShowsGo) {
    GameController::instance().readyTime = 3.0f;
    GameController::instance().showPrePlayPageTime = 2.0f;

    // Runs past 3 s, when ready would have been hidden, to show that nothing of the page acts
    // after its pop at 2 s.
    const Run run = runCountdown(3.5f);

    EXPECT_THAT(run.popped, AtAbout(2.0));
    EXPECT_FALSE(run.readyHidden);
    EXPECT_FALSE(run.goStarted);
    EXPECT_THAT(log.lines(), IsEmpty());
}

// The countdown pops whatever page is on top: one pushed over it goes instead, and the match
// is not told to start.
TEST_F(CountdownPage, PopsTheTopPageWhicheverItIs) {
    HeardMessages& match = listenTo(UIMEssageType::PopPage, "PrePlayPage");
    manager().PushPage("Prefab/PrePlayPage");
    frames(1);
    manager().PushPage("Prefab/SurePage");

    engine().runFor(GameController::instance().showPrePlayPageTime + 0.1f, kFrame);

    // The page pushed last is gone and the countdown page is still there, so no pop of
    // "PrePlayPage" was announced.
    EXPECT_THAT(stackNames(), ElementsAre("PrePlayPage"));
    EXPECT_THAT(match.heard, IsEmpty());
}

TEST_F(CountdownPage, DataAndRefreshesAreOnlyTraced) {
    manager().PushPage("Prefab/PrePlayPage", std::string("hi"));
    manager().RefreshPageByName("PrePlayPage", 7);

    // Both traces are written as errors, the first with the text that was pushed and the second
    // without the 7.
    EXPECT_THAT(log.errors(), ElementsAre("OnReceiveData is hi", "oxu the page ShowInfoPage Refresh."));
    EXPECT_THAT(stackNames(), ElementsAre("PrePlayPage"));
}

}  // namespace
