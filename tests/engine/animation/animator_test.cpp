/*
 * Drives Animator frame by frame and checks playback time, events, triggers, the default state and
 * loading from template data. The Animation tests build states in code and watch events through a
 * Listener on the same node, while the AnimatorData tests instantiate JSON templates. A frame is
 * 0.02 s, so the frame counts stand for clip times: 10 frames are 0.2 s at speed 1. Expected
 * problems are read from a LogCapture, which has to exist before the step that reports them.
 */
#include <string>
#include <vector>

#include "engine/animation/AnimationEvents.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

using engine::Animator;
using engine::AnimatorState;
using engine::Node;
using Strings = std::vector<std::string>;

namespace {

// Receives the events "hit" and "jump" and writes them down with the animator's state.
struct Listener : engine::Component {
    Strings heard;
    Animator* animator = nullptr;
    std::string playOnHit;
    void hit() {
        // The state's name is taken before any play() below, so the entry shows the clip that
        // raised the event, not the one it leads to.
        heard.push_back("hit@" + animator->currentStateName());
        // Switches state from inside the animator's own event call, which the animator has to
        // survive in the middle of its update.
        if (!playOnHit.empty()) animator->play(playOnHit);
    }
    void jump() { heard.push_back("jump@" + animator->currentStateName()); }
};

}  // namespace

// The unnamed namespace is closed here and reopened below so that the macro expands at global
// scope. An event name nobody takes, such as "vanish" further down, is reported as an error.
BUMPER_ANIMATION_EVENT(Listener, hit)
BUMPER_ANIMATION_EVENT(Listener, jump)

namespace {

class Animation : public EngineFixture {
protected:
    Animation() {
        node_ = &root("thing");
        animator_ = &node_->addComponent<Animator>();
        listener_ = &node_->addComponent<Listener>();
        listener_->animator = animator_;
    }
    Animator& animator() { return *animator_; }
    Listener& listener() { return *listener_; }
    // The helper takes the events before the next state, but AnimatorState holds them the other
    // way round; the call below puts them in the struct's order.
    void state(std::string name, float length, bool loop, std::vector<engine::AnimationEvent> events = {},
               std::string next = "") {
        animator_->addState({std::move(name), length, loop, std::move(next), std::move(events), {}});
    }

    Node* node_;
    Animator* animator_;
    Listener* listener_;
};

TEST_F(Animation, PlaysAStateFromItsStartAndHoldsTheEndOfAClipThatDoesNotLoop) {
    state("idle", 1.0f, true);
    state("carhit", 0.4f, false);
    animator().play("carhit");
    frames(10);
    EXPECT_EQ(animator().currentStateName(), "carhit");
    EXPECT_NEAR(animator().stateTime(), 0.2f, 1e-5f);
    animator().play("carhit");  // again from its start
    EXPECT_EQ(animator().stateTime(), 0.0f);
    // 1 s in a clip of 0.4 s: the time is held at the end, so the normalized time is exactly 1 and
    // not 2.5.
    frames(50);
    EXPECT_FLOAT_EQ(animator().normalizedTime(), 1.0f);
}

TEST_F(Animation, AClipThatEndsCanLeadToTheNextState) {
    state("idle", 1.0f, true);
    state("carhit", 0.4f, false, {}, "idle");
    animator().play("carhit");
    // 19 frames are 0.38 s, just short of the 0.4 s length; the 20th frame reaches the end and
    // moves on to "idle".
    frames(19);
    EXPECT_EQ(animator().currentStateName(), "carhit");
    frames(1);
    EXPECT_EQ(animator().currentStateName(), "idle");
}

TEST_F(Animation, SpeedScalesPlaybackAndZeroFreezesIt) {
    state("walk", 1.0f, true);
    animator().play("walk");
    animator().speed = 2.0f;
    frames(10);
    // 10 frames of 0.02 s at double speed are 0.4 s of clip. The later 40 frames at speed 1 add
    // 0.8 s to that.
    EXPECT_NEAR(animator().stateTime(), 0.4f, 1e-5f);
    animator().speed = 0.0f;
    frames(10);
    EXPECT_NEAR(animator().stateTime(), 0.4f, 1e-5f);
    animator().speed = 1.0f;
    frames(40);  // 1.2 s into a 1 s loop
    EXPECT_NEAR(animator().stateTime(), 0.2f, 1e-4f);
}

TEST_F(Animation, EventsCallTheirOperationOnceEachTimeTheClipPassesThem) {
    // Listed with the later event first: they must still arrive in the order of their times, not
    // of the list.
    state("loop", 0.5f, true, {{0.3f, "jump"}, {0.1f, "hit"}});
    animator().play("loop");
    frames(50);  // two laps
    EXPECT_EQ(listener().heard, (Strings{"hit@loop", "jump@loop", "hit@loop", "jump@loop"}));
}

TEST_F(Animation, EventsAtTheStartAndTheEndOfAClipFire) {
    state("once", 0.2f, false, {{0.0f, "hit"}, {0.2f, "jump"}});
    animator().play("once");
    // 0.6 s, three times the clip's length: holding the end must not raise the end event again.
    frames(30);
    EXPECT_EQ(listener().heard, (Strings{"hit@once", "jump@once"}));
}

TEST_F(Animation, AnEventThatPlaysAnotherStateEndsTheOldClip) {
    state("a", 1.0f, false, {{0.1f, "hit"}, {0.5f, "jump"}});
    state("b", 1.0f, true);
    listener().playOnHit = "b";
    animator().play("a");
    frames(40);
    EXPECT_EQ(listener().heard, Strings{"hit@a"});
    EXPECT_EQ(animator().currentStateName(), "b");
    // The event comes at 0.1 s of the 0.8 s run, which leaves 0.7 s for "b". The tolerance of 0.03
    // exceeds one frame, so it does not matter whether the rest of the event's frame goes to the
    // new state. The old clip's "jump" at 0.5 s must not be heard.
    EXPECT_NEAR(animator().stateTime(), 0.7f, 0.03f);
}

TEST_F(Animation, AnEventNobodyTakesIsReportedOnce) {
    engine::LogCapture log;
    state("loop", 0.1f, true, {{0.05f, "vanish"}});
    animator().play("loop");
    // Six laps of a 0.1 s loop pass the event six times, yet a single error is expected, so a
    // looping clip cannot flood the log.
    frames(30);
    EXPECT_EQ(log.errors(), Strings{"Animator on node 'thing': no behaviour takes the event 'vanish' of state 'loop'"});
}

TEST_F(Animation, TriggersSwitchStatesAndWaitUntilATransitionTakesThem) {
    state("hidden", 1.0f, true);
    state("shown", 1.0f, false);
    state("other", 1.0f, true);
    animator().addTransition({"hidden", "shown", "Start"});
    animator().play("other");
    animator().setTrigger("Start");
    frames(5);
    EXPECT_EQ(animator().currentStateName(), "other");  // no transition from here: it waits
    EXPECT_TRUE(animator().isTriggerSet("Start"));
    animator().play("hidden");
    // The waiting trigger is taken in the first frame spent in "hidden", and taking it clears it;
    // otherwise it would fire again on the next visit.
    frames(1);
    EXPECT_EQ(animator().currentStateName(), "shown");
    EXPECT_FALSE(animator().isTriggerSet("Start"));
    animator().setTrigger("Start");
    animator().resetTrigger("Start");
    animator().play("hidden");
    frames(1);
    EXPECT_EQ(animator().currentStateName(), "hidden");
}

TEST_F(Animation, UnknownStatesAreReportedAndChangeNothing) {
    state("idle", 1.0f, true);
    animator().play("idle");
    engine::LogCapture log;
    animator().play("nope");
    EXPECT_EQ(log.errors(), Strings{"Animator on node 'thing': no state 'nope'"});
    EXPECT_EQ(animator().currentStateName(), "idle");
}

TEST_F(Animation, ReenablingStartsOverInTheDefaultState) {
    state("idle", 1.0f, true);
    state("hit", 1.0f, false);
    animator().setDefaultState("idle");
    animator().play("hit");
    animator().setTrigger("x");
    // No frame runs between the two calls, so the return to the default state and the loss of the
    // trigger come from the switching itself, not from an update.
    node_->setActive(false);
    node_->setActive(true);
    EXPECT_EQ(animator().currentStateName(), "idle");
    EXPECT_FALSE(animator().isTriggerSet("x"));
}

class AnimatorData : public EngineFixture {};

TEST_F(AnimatorData, ATemplateGivesStatesTransitionsAndKeepsWhatTheLogicDoesNotRead) {
    engine().assets().addInline("t/anim", R"({
        "name": "n",
        "components": [{"type": "Animator", "defaultState": "b", "speed": 0.5,
            "states": [{"name": "a", "length": 2, "loop": true, "keys": [[0, 1], [1, 2]]},
                       {"name": "b", "length": 0.5, "next": "a", "events": [{"time": 0.25, "function": "hit"}]}],
            "transitions": [{"from": "any", "to": "b", "trigger": "Go"}]}]})");
    Node* n = engine().assets().instantiate("t/anim", nullptr);
    ASSERT_NE(n, nullptr);
    Animator& a = *n->getComponent<Animator>();
    EXPECT_EQ(a.currentStateName(), "b");
    EXPECT_EQ(a.speed, 0.5f);
    ASSERT_EQ(a.states().size(), 2u);
    EXPECT_TRUE(a.states()[0].loop);
    EXPECT_EQ(a.states()[0].extra["keys"], nlohmann::json::parse("[[0, 1], [1, 2]]"));
    EXPECT_EQ(a.states()[1].events.size(), 1u);
    // At half speed the 0.5 s clip takes 1 s, which is 50 frames; one more keeps rounding from
    // leaving it just short of the end.
    frames(51);  // 0.5 s of clip at half speed, then on to "a"
    EXPECT_EQ(a.currentStateName(), "a");
    // "a" names no transition of its own; the one from "any" applies to it and leads back to "b"
    // within a frame.
    a.setTrigger("Go");
    frames(1);
    EXPECT_EQ(a.currentStateName(), "b");
}

TEST_F(AnimatorData, BrokenEntriesAreReportedAndSkipped) {
    engine::LogCapture log;
    engine().assets().addInline("t/bad", R"({"name": "n", "components": [{"type": "Animator",
        "states": [{"length": 1}, {"name": "a", "loop": 3, "next": "zz", "events": [{"time": 1}]}],
        "transitions": [{"to": "q", "trigger": "T"}, {"trigger": "T"}]}]})");
    Node* n = engine().assets().instantiate("t/bad", nullptr);
    ASSERT_NE(n, nullptr);
    // Order matters in this list: states come first, then transitions, and the unknown follower
    // "zz" last, after the states are known. A bad field costs only that field, so "a" stays,
    // while the state without a name is dropped.
    EXPECT_EQ(log.errors(), (Strings{"Animator on node 'n': a state has no name",
                                     "Animator on node 'n': an event of state 'a' needs a time and a function",
                                     "Animator on node 'n': state 'a' has a bad 'loop'",
                                     "Animator on node 'n': a transition leads to no state 'q'",
                                     "Animator on node 'n': a transition needs \"to\" and \"trigger\"",
                                     "Animator on node 'n': state 'a' is followed by no state 'zz'"}));
    EXPECT_EQ(n->getComponent<Animator>()->states().size(), 1u);
}

}  // namespace
