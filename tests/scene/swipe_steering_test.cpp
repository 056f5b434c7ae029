/*
 * Sends swipe notifications through the engine's gesture service and checks the heading they leave
 * on the player's car. A start sets the point the chord is measured from, the next swipe turns the
 * car, and the end clears that start, so the tests send them in this order. Two angles are
 * compared, the cell's carAngle and the yaw of its body, and they part ways on ice.
 */
#include <gtest/gtest.h>

#include "car/PlayerCell.h"
#include "engine/input/Gestures.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"

namespace {

// The notifications of a swipe as the gesture service sends them.
void notify(glm::vec2 start, glm::vec2 now) {
    engine::Gestures& g = engine::Engine::current().gestures();
    engine::Gesture gesture;
    gesture.position = start;
    g.swipeStart.emit(gesture);
    gesture.position = now;
    g.swipe.emit(gesture);
}

class SwipeSteering : public MatchFixture {
protected:
    void SetUp() override {
        GameController::instance().playerName = "Tom";
        enterMatchScene();
    }
    static void end() { engine::Engine::current().gestures().swipeEnd.emit(engine::Gesture{}); }
    float bodyHeading() { return pre().mySelfCell->localEulerAngles().y; }
};

TEST_F(SwipeSteering, TheCarTurnsToTheChordOfTheSwipe) {
    struct Case {
        glm::vec2 to;
        float heading;
    };
    // Each heading is the chord's angle from +x towards +y, negated: {100, 200} less the start
    // {100, 100} is (0, 100), which gives -90. The last chord has no length and must give 0, not
    // keep the -45 before it.
    const Case cases[] = {{{200, 100}, 0}, {{100, 200}, -90}, {{0, 100}, 180},
                          {{100, 0}, 90},  {{200, 200}, -45}, {{100, 100}, 0}};
    for (const Case& c : cases) {
        notify({100, 100}, c.to);
        EXPECT_NEAR(me()->carAngle, c.heading, 1e-3f) << c.to.x << "," << c.to.y;
        EXPECT_NEAR(bodyHeading(), c.heading, 1e-3f);
        end();
    }
}

TEST_F(SwipeSteering, AFingerDragThroughTheServiceSteers) {
    swipe({300, 300}, {300, 500});
    EXPECT_NEAR(me()->carAngle, -90.0f, 1e-3f);
}

TEST_F(SwipeSteering, NoSwipeInProgressChangesNothing) {
    me()->carAngle = 33.0f;
    engine::Gesture g;
    g.position = {500, 100};
    engine::Engine::current().gestures().swipe.emit(g);
    EXPECT_EQ(me()->carAngle, 33.0f);
    notify({100, 100}, {200, 100});
    end();
    // The end has cleared the flag and the start, so this late swipe must leave the heading at 0.
    engine::Engine::current().gestures().swipe.emit(g);
    EXPECT_NEAR(me()->carAngle, 0.0f, 1e-3f);
    EXPECT_FALSE(pre().swipeFlag);
    EXPECT_EQ(pre().startPosition, glm::vec2(0.0f));
}

TEST_F(SwipeSteering, OnIceOnlyTheBodyTurns) {
    me()->carAngle = 10.0f;
    me()->iceCount = 1;
    notify({100, 100}, {100, 200});
    EXPECT_EQ(me()->carAngle, 10.0f);
    EXPECT_NEAR(bodyHeading(), -90.0f, 1e-3f);
}

// Between the scene's enable and its first frame there is no player's car yet.
using EarlySwipe = MatchFixture;

TEST_F(EarlySwipe, IsIgnored) {
    PreScene& early = root("Early").addComponent<PreScene>();
    notify({0, 0}, {10, 0});
    // The start is still recorded without a car.
    EXPECT_TRUE(early.swipeFlag);
    EXPECT_FALSE(early.mySelfCell);
}

}  // namespace
