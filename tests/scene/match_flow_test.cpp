/*
 * Drives a whole match from the title back to the menu and checks the order of the steps that
 * MatchFlow reports. The fixture asks for a change after each frame it runs itself and collects
 * the answers, so a step that lasts is listed once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "car/PlayerCell.h"
#include "match/GameController.h"
#include "pages/GameOverPage.h"
#include "scene/MatchFlow.h"
#include "support/MatchFixture.h"
#include "ui/UIManager.h"

namespace {

// The steps a run goes through, each once as it comes, looked at after every frame.
class Flow : public MatchFixture {
protected:
    // A value comes back only when the step has changed since the last call, so flow_ has to live
    // as long as the test.
    void look() {
        if (const auto step = flow_.changed()) steps.push_back(*step);
    }
    void framesLooking(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) frames(1), look();
    }
    // The cars go under one at a time with a frame for each, and those already out are passed
    // over.
    void drownBots() {
        for (PlayerCell* c : cars()) {
            if (c->car.isMySelf || !c->car.isAlive) continue;
            const glm::vec3 p = c->node().position();
            c->node().setPosition({p.x, -2.0f, p.z});
            frames(1), look();
        }
    }
    std::vector<std::string> steps;

private:
    MatchFlow flow_;
};

TEST_F(Flow, AWonMatchGoesFromTheTitleThroughEveryPageBackToTheMenu) {
    GameController::instance().playerName = "Tom";
    UIManager::Instance().ReplaceScene("StartScene");
    framesLooking(1.5f);
    ASSERT_EQ(scene().name(), "PreScene");
    pressStart();
    // The countdown has to be seen here, because startStillMatch runs its frames without looking.
    framesLooking(0.1f);
    startStillMatch();
    look();
    drownBots();
    framesLooking(6.0f);
    auto* result = canvas().findChild("GameOverPage")->getComponent<GameOverPage>();
    result->goonBtn->click();
    framesLooking(0.1f);
    // The menu is listed twice because the run comes back to it.
    const std::vector<std::string> expected = {"title", "menu",     "countdown",   "play",
                                               "over",  "win page", "result page", "menu"};
    EXPECT_EQ(steps, expected);
}

TEST_F(Flow, AnotherSceneIsNamed) {
    frames(1);
    EXPECT_EQ(MatchFlow::step(), "scene Test");
}

}  // namespace
