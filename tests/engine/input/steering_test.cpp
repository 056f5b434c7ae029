/*
 * Feeds held keys and a stick into SteeringInput and checks the swipes that Gestures makes of
 * them. A test changes what is held, then calls pump(), which hands input_.direction() to steer();
 * the handlers connected in the constructor append what they hear to heard_. Checks read that log
 * by position, so the order and number of signals matter as much as their coordinates.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/input/Gestures.h"
#include "engine/input/SteeringInput.h"

namespace {

using Key = engine::SteeringInput::Key;

struct Heard {
    std::string kind;
    glm::vec2 position;
    glm::vec2 start;
};

// Held keys and a stick steering through the gesture service, heard as a swipe handler hears it.
class SteeringTest : public ::testing::Test {
protected:
    SteeringTest() {
        g().steerOrigin = kOrigin;
        ids_ = {g().swipeStart.connect([this](const engine::Gesture& e) {
                    heard_.push_back({"start", e.position, e.startPosition});
                }),
                g().swipe.connect([this](const engine::Gesture& e) {
                    heard_.push_back({"swipe", e.position, e.startPosition});
                }),
                g().swipeEnd.connect([this](const engine::Gesture& e) {
                    heard_.push_back({"end", e.position, e.startPosition});
                })};
    }
    engine::Gestures& g() { return gestures_; }
    // What the platform glue does after each batch of events.
    void pump() { g().steer(input_.direction()); }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Heard& h : heard_) out.push_back(h.kind);
        return out;
    }
    // The direction of the last swipe from its start, as a handler works it out.
    glm::vec2 lastDirection() const { return glm::normalize(heard_.back().position - heard_.back().start); }

    // Steered swipes start here and end steerDistance away: with Right held and a distance of 100
    // the end is (740, 360), with Up held (640, 460).
    static constexpr glm::vec2 kOrigin{640, 360};
    engine::Gestures gestures_;
    engine::SteeringInput input_;
    std::vector<Heard> heard_;
    std::array<int, 3> ids_{};
};

struct Held {
    const char* name;
    std::vector<Key> keys;
    glm::vec2 stick;
    glm::vec2 direction;  // zero: no swipe at all
};

TEST_F(SteeringTest, WhatIsHeldGivesTheDirectionOfASwipeWithScreenYUp) {
    const float d = 0.70710678f;
    const Held cases[] = {
        {"up", {Key::Up}, {}, {0, 1}},
        {"down", {Key::Down}, {}, {0, -1}},
        {"left", {Key::Left}, {}, {-1, 0}},
        {"right and up", {Key::Right, Key::Up}, {}, {d, d}},
        {"opposites cancel", {Key::Left, Key::Right}, {}, {0, 0}},
        {"opposites cancel, the rest counts", {Key::Up, Key::Down, Key::Left}, {}, {-1, 0}},
        {"stick", {}, {0.5f, -0.5f}, {d, -d}},
        {"stick inside its dead zone", {}, {0.1f, 0.15f}, {0, 0}},
        {"keys win over the stick", {Key::Up}, {1, 0}, {0, 1}},
        {"nothing held", {}, {}, {0, 0}},
    };
    for (const Held& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the "end" that the previous row's closing pump() may have logged, so the row sees
        // its own signals alone.
        heard_.clear();
        input_.releaseAll();
        for (Key k : c.keys) input_.press(k);
        input_.setStick(c.stick);
        pump();
        if (c.direction == glm::vec2(0.0f)) {
            EXPECT_TRUE(heard_.empty());
        } else {
            ASSERT_EQ(kinds(), (std::vector<std::string>{"start", "swipe"}));
            EXPECT_EQ(heard_[0].position, kOrigin);
            // A partial tilt still gives a full-length swipe: the stick row has length 0.71, yet
            // its end must lie the whole steerDistance from the origin.
            EXPECT_NEAR(glm::distance(heard_[1].position, kOrigin), g().steerDistance, 1e-3f);
            EXPECT_NEAR(lastDirection().x, c.direction.x, 1e-4f);
            EXPECT_NEAR(lastDirection().y, c.direction.y, 1e-4f);
        }
        // Ends this row's swipe so that the next one opens with a new "start". After the stick row
        // this needs releaseAll() to drop the stick too, or the dead-zone row would hear a late
        // "end".
        input_.releaseAll();
        pump();
    }
}

TEST_F(SteeringTest, ASwipeLastsWhileHeldSendsEachChangeAndEndsWhenLetGo) {
    input_.press(Key::Right);
    pump();
    pump();  // nothing new held: nothing sent
    input_.press(Key::Up);
    pump();
    input_.release(Key::Right);
    pump();
    input_.release(Key::Up);
    pump();
    // The first pump gives "start" and "swipe", the second nothing, adding Up a diagonal swipe,
    // letting go of Right a swipe straight up, and the last release the "end".
    ASSERT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "swipe", "swipe", "end"}));
    EXPECT_EQ(heard_[1].position, kOrigin + glm::vec2(100, 0));
    EXPECT_EQ(heard_[3].position, kOrigin + glm::vec2(0, 100));
    for (const Heard& h : heard_) EXPECT_EQ(h.start, kOrigin);
    EXPECT_FALSE(g().swiping());
}

TEST_F(SteeringTest, AnArrowAndItsLetterHoldOneDirectionUntilBothAreUp) {
    input_.press(Key::Up);  // the arrow
    input_.press(Key::Up);  // W
    input_.release(Key::Up);
    EXPECT_EQ(input_.direction(), glm::vec2(0, 1));
    input_.release(Key::Up);
    input_.release(Key::Up);  // a key that went down while a text field had the keyboard
    // The count of presses stops at zero. If the stray release took it to -1, the next press would
    // bring it to 0 and read as nothing held.
    EXPECT_EQ(input_.direction(), glm::vec2(0, 0));
    input_.press(Key::Up);
    EXPECT_EQ(input_.direction(), glm::vec2(0, 1)) << "a stray release leaves no debt";
}

TEST_F(SteeringTest, AStickThatDriftsSendsOnlyRealTurns) {
    input_.setStick({0.8f, 0.0f});
    pump();
    // This turns the direction by about 0.0005 radians, some 0.05 units at the end of a swipe 100
    // long; the later 0.2 turns it by about 14 degrees.
    input_.setStick({0.8f, 0.0004f});
    pump();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "swipe"}));
    input_.setStick({0.8f, 0.2f});
    pump();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "swipe"}));
}

TEST_F(SteeringTest, ATouchTakesOverAndTheHeldDirectionComesBackAfterIt) {
    input_.press(Key::Left);
    pump();
    g().touchDown(0, {100, 100});
    g().touchMove(0, {100, 300});
    pump();  // still held, but the finger steers now
    g().touchUp(0, {100, 300});
    // Entries 0 and 1 are the key's swipe and 2 its end, 3 and 4 belong to the finger, 5 and 6 are
    // the key again. No pump() follows touchUp(), so the service itself must remember the held
    // direction.
    ASSERT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "end", "start", "end", "start", "swipe"}));
    EXPECT_EQ(heard_[3].start, glm::vec2(100, 100));
    EXPECT_EQ(heard_[5].position, kOrigin);
    EXPECT_EQ(lastDirection(), glm::vec2(-1, 0));
}

TEST_F(SteeringTest, AlwaysSendRepeatsAHeldDirectionEveryFrame) {
    g().alwaysSendSwipe = true;
    input_.press(Key::Down);
    pump();
    g().tick();  // sent this frame already
    g().tick();
    pump();
    g().tick();
    // Three frames: the first gives "start" and "swipe", the second one repeat from tick(), and
    // the third one swipe from pump() and tick() together, not two.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "swipe", "swipe"}));
    EXPECT_EQ(heard_.back().position, kOrigin + glm::vec2(0, -100));
}

}  // namespace
