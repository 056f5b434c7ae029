// The picture's help for a new player on the match scene: the marker under their car, the
// steering hint of the first match and the warning before the island shrinks. They serve the
// picture only, so they run here as they do in a window.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "car/PlayerCell.h"
#include "device/FirstHint.h"
#include "device/ShrinkWarning.h"
#include "engine/render/MeshRenderer.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "match/StoredKeys.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"
#include "ui/UIManager.h"

namespace {

// Each test starts inside the match scene with drawing on. The helpers look their node up by name
// on each call and dereference the result at once, so the marker must stay a root of the scene and
// the ring and the note its children.
class Hud : public MatchFixture {
protected:
    void SetUp() override {
        // Drawing goes on before the scene is entered, so the picture-only helpers meet a drawing
        // engine from their first frame.
        engine().setDrawing(true);
        GameController::instance().playerName = "Tom";
        enterMatchScene();
    }
    engine::Node& rootNamed(const char* name) { return *scene().findRoot(name); }
    engine::Node& markerRing() { return *rootNamed("PlayerMarker").findChild("ring"); }
    engine::Node& iceNote() { return *rootNamed("PlayerMarker").findChild("iceNote"); }
    FirstHint& hint() { return *canvas().findChild("FirstHint")->getComponent<FirstHint>(); }
    // 0 is also the answer for a key that was never written, so a new player reads as one who has
    // not steered yet.
    int hintStored() { return engine().settings().getInt(storedKeys::kFirstHintShown.name, 0); }
};

TEST_F(Hud, OnlyThePlayersCarWearsTheRingUntilItIsOut) {
    frames(1);
    ASSERT_TRUE(markerRing().activeInHierarchy());
    const glm::vec3 car = me()->node().position();
    EXPECT_LT(glm::distance(markerRing().position(), car), 0.05f);
    pressStart();
    runUntilPlaying();
    runSeconds(0.5f);
    // Once the match runs only x and z are compared; the height is left open, unlike in the check
    // before the start.
    EXPECT_LT(glm::distance(glm::vec2(markerRing().position().x, markerRing().position().z),
                            glm::vec2(me()->node().position().x, me()->node().position().z)),
              1e-3f);
    EXPECT_FALSE(iceNote().activeSelf());
    // The count is set by hand in place of driving onto ice: above zero the note shows.
    me()->iceCount = 1;
    frames(1);
    EXPECT_TRUE(iceNote().activeInHierarchy()) << "on ice the player is told why the car does not steer";
    me()->iceCount = 0;
    const glm::vec3 p = me()->node().position();
    // Keeping x and z and lowering the car to y = -2 takes it out of the match; two frames later
    // it is no longer alive.
    me()->node().setPosition({p.x, -2.0f, p.z});
    frames(2);
    ASSERT_FALSE(me()->car.isAlive);
    EXPECT_FALSE(markerRing().activeSelf());
    EXPECT_FALSE(iceNote().activeSelf());
}

TEST_F(Hud, TheHintShowsThroughTheFirstMatchUntilTheFirstSteerAndNeverAgain) {
    frames(1);
    EXPECT_FALSE(hint().showing()) << "not in the menu";
    pressStart();
    frames(1);
    EXPECT_TRUE(hint().showing()) << "from the countdown on";
    runUntilPlaying();
    runSeconds(1.0f);
    EXPECT_TRUE(hint().showing());
    EXPECT_EQ(hintStored(), 0);
    // A swipe of 160 to the right is the first steer, and it is what turns the stored mark from 0
    // to 1.
    swipe({640, 360}, {800, 360});
    frames(1);
    EXPECT_FALSE(hint().showing());
    EXPECT_EQ(hintStored(), 1);

    GameEvent e;
    e.eventType = GameEventType::StartNewGame;
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    frames(1);
    pressStart();
    runUntilPlaying();
    EXPECT_FALSE(hint().showing()) << "a player who has steered once is not told again";
}

TEST_F(Hud, TheHintStaysForAPlayerWhoDidNotSteerBeforeTheMatchEnded) {
    pressStart();
    runUntilPlaying();
    const glm::vec3 p = me()->node().position();
    me()->node().setPosition({p.x, -2.0f, p.z});
    frames(2);
    EXPECT_FALSE(hint().showing()) << "the match is over";
    EXPECT_EQ(hintStored(), 0) << "so the next match shows it again";
}

TEST_F(Hud, TheShrinkIsAnnouncedThreeSecondsAheadWithThePulsingEdgeOfTheIsland) {
    GameController& game = GameController::instance();
    // Must be set before the match starts: with shrinking at 5 s and three seconds of notice, the
    // notice is due at 2 s of play. The first check, at 1.8 s, still finds it off.
    game.timeStartToScaleMap = 5.0f;
    engine::Node& notice = *canvas().findChild("PlayingPage")->findChild("shrinkNotice");
    engine::Node& edge = *scene().findRoot("ShrinkWarning")->findChild("edge");
    startStillMatch();  // 1.2 s of play
    runSeconds(0.6f);
    EXPECT_FALSE(notice.activeSelf());
    runSeconds(0.4f);  // 2.2 s: 2.8 s to go
    EXPECT_TRUE(notice.activeSelf());
    int lit = 0;
    // The comma makes the frame and the count one loop body, and the flag adds 0 or 1. More than
    // 10 and fewer than 45 of 50 frames lit proves an edge that goes both on and off, without
    // fixing its rhythm.
    for (int i = 0; i < 50; ++i) frames(1), lit += edge.activeSelf();
    EXPECT_GT(lit, 10) << "the edge pulses";
    EXPECT_LT(lit, 45) << "the edge pulses";
    const auto* ground = pre().map->findChild("ground")->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(edge.getComponent<engine::MeshRenderer>()->meshParams["outline"], ground->meshParams["outline"]);
    runSeconds(3.0f);  // a second into the shrinking and beyond
    EXPECT_FALSE(notice.activeSelf());
    EXPECT_FALSE(edge.activeSelf());
}

}  // namespace
