#include <gtest/gtest.h>

#include <string>

#include "car/PlayerCell.h"
#include "match/GameController.h"
#include "pages/GameOverPage.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"

namespace {

// Matches played by the real cars, from the start button to the continue button, with the
// player's car left to drive where it points: it ends in the water or as the last car.
class WholeMatch : public MatchFixture {
protected:
    GameOverPage* resultPage() {
        engine::Node* node = canvas().findChild("GameOverPage");
        return node ? node->getComponent<GameOverPage>() : nullptr;
    }
    // Frames until the result page shows, at most `seconds` of play.
    bool playUntilResultPage(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            frames(1);
            if (resultPage()) return true;
        }
        return false;
    }
};

TEST_F(WholeMatch, MatchAfterMatchEndsOnTheResultPageAndContinuesOnANewIsland) {
    GameController& game = GameController::instance();
    game.playerName = "Tom";
    enterMatchScene();
    for (int match = 1; match <= 3; ++match) {
        SCOPED_TRACE(match);
        const engine::WeakRef<engine::Node> island = pre().map;
        pressStart();
        runUntilPlaying();
        ASSERT_TRUE(playUntilResultPage(200.0f));
        EXPECT_TRUE(game.isOver);
        const int alive = game.getAliveCount();
        const std::string place = me()->car.isAlive ? "1" : std::to_string(alive + 1);
        EXPECT_EQ(resultPage()->rankText->text, place);
        EXPECT_EQ(resultPage()->killText->text, std::to_string(me()->car.killCount));
        frames(2);  // the page binds its buttons on its first frame
        resultPage()->goonBtn->click();
        frames(1);
        EXPECT_FALSE(resultPage());
        EXPECT_FALSE(island);
        EXPECT_TRUE(pre().map);
        EXPECT_TRUE(pre().PreScenePage->node().activeSelf());
        EXPECT_EQ(cars().size(), 1u);
    }
    EXPECT_EQ(host.count("yuansheng") >= 3, true);
}

}  // namespace
