/*
 * Feeds touches to Gestures by hand and records the swipeStart, swipe and swipeEnd signals in the
 * order they arrive. The fixture also installs a hit test that treats the corner below (100, 100)
 * as UI for as long as uiArea_ is set. Tests then compare the list of kinds, and the positions
 * where they matter, with what a touch sequence should send.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/input/Gestures.h"

namespace {

struct Heard {
    std::string kind;
    glm::vec2 position;
    glm::vec2 start;
};

class GesturesTest : public ::testing::Test {
protected:
    GesturesTest() {
        g().setUiHitTest([this](glm::vec2 p) { return uiArea_ && p.x < 100 && p.y < 100; });
        // The ids stand in the order of connection, so ids_[1] belongs to the swipe handler, which
        // a test later disconnects.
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
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Heard& h : heard_) out.push_back(h.kind);
        return out;
    }

    engine::Gestures gestures_;
    std::vector<Heard> heard_;
    std::array<int, 3> ids_{};
    bool uiArea_ = true;
};

TEST_F(GesturesTest, ATouchBecomesASwipeOnceItHasMovedTheStartDistance) {
    g().touchDown(0, {200, 200});
    // This is about 4.2 away from the touch, still below the start distance. The next move is 10
    // away and starts the swipe.
    g().touchMove(0, {203, 203});
    EXPECT_TRUE(heard_.empty()) << "a small wobble is no swipe";
    g().touchMove(0, {210, 200});
    g().touchMove(0, {300, 250});
    g().touchUp(0, {310, 260});
    // The move that starts the swipe sends only "start", and lifting the finger at a new place
    // sends only "end", with no extra "swipe" for either.
    ASSERT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "end"}));
    EXPECT_EQ(heard_[0].position, glm::vec2(210, 200));
    EXPECT_EQ(heard_[1].position, glm::vec2(300, 250));
    EXPECT_EQ(heard_[2].position, glm::vec2(310, 260));
    for (const Heard& h : heard_) EXPECT_EQ(h.start, glm::vec2(200, 200));
}

TEST_F(GesturesTest, ATapSendsNothing) {
    g().touchDown(0, {200, 200});
    g().touchUp(0, {202, 201});
    EXPECT_TRUE(heard_.empty());
    EXPECT_FALSE(g().swiping());
}

TEST_F(GesturesTest, UiCompatibilityModeKeepsTouchesOnWidgetsForTheUi) {
    struct Case {
        bool compatibility;
        glm::vec2 down;
        bool swipes;
    };
    // The place where the finger goes down decides: the first touch leaves the UI area, from x =
    // 50 to 150, and still sends nothing.
    for (const Case c : {Case{true, {50, 50}, false}, Case{true, {500, 500}, true}, Case{false, {50, 50}, true}}) {
        heard_.clear();
        g().uiCompatibilityMode = c.compatibility;
        g().touchDown(0, c.down);
        g().touchMove(0, c.down + glm::vec2(100, 0));
        g().touchUp(0, c.down + glm::vec2(100, 0));
        EXPECT_EQ(!heard_.empty(), c.swipes) << "compatibility " << c.compatibility << " at " << c.down.x;
    }
}

TEST_F(GesturesTest, AlwaysSendRepeatsAHeldSwipeEveryFrame) {
    g().touchDown(0, {200, 200});
    g().touchMove(0, {260, 200});
    g().tick();
    g().tick();
    EXPECT_EQ(kinds(), std::vector<std::string>{"start"}) << "off: only moves are sent";
    g().alwaysSendSwipe = true;
    g().tick();
    g().touchMove(0, {280, 200});
    g().tick();  // moved this frame: no extra notification
    g().tick();
    // After the start come the first tick with the option on, the move itself and the last tick.
    // The tick right after the move adds none, or there would be four swipes.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "swipe", "swipe"}));
    EXPECT_EQ(heard_.back().position, glm::vec2(280, 200));
}

TEST_F(GesturesTest, OnlyTheFirstFingerIsFollowed) {
    // The followed finger is the first one down, whatever its id. Lifting finger 4 must not end
    // the touch of finger 3.
    g().touchDown(3, {200, 200});
    g().touchDown(4, {600, 600});
    g().touchMove(4, {700, 600});
    g().touchUp(4, {700, 600});
    EXPECT_TRUE(heard_.empty());
    g().touchMove(3, {200, 300});
    g().touchUp(3, {200, 300});
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "end"}));
}

TEST_F(GesturesTest, RemovedHandlersHearNothingMore) {
    // The touch below begins at (0, 0), inside the UI corner, and has to count as a swipe here.
    uiArea_ = false;
    g().swipe.disconnect(ids_[1]);
    g().touchDown(0, {0, 0});
    g().touchMove(0, {0, 300});
    g().touchMove(0, {0, 400});
    g().touchUp(0, {0, 400});
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "end"}));
}

}  // namespace
