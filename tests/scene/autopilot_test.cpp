#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/input/Gestures.h"
#include "engine/physics/RigidBody.h"
#include "engine/run/Engine.h"
#include "engine/widgets/UiInput.h"
#include "match/GameController.h"
#include "match/Heading.h"
#include "pages/GameOverPage.h"
#include "scene/Autopilot.h"
#include "scene/MatchSummary.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"

namespace {

// The autopilot on the real match scene, over map4: its outline reaches x = 8.4 and -8.4,
// z = 8.6 and -7.4.
class AutopilotTest : public MatchFixture {
protected:
    void SetUp() override {
        GameController& game = GameController::instance();
        game.playerName = "Tom";
        game.useMapIndex = 3;
        enterMatchScene();
    }
    // One frame as the headless run makes it: the autopilot's input, then the frame.
    void step() {
        pilot.tick();
        engine::Engine::current().gestures().tick();
        frames(1);
    }
    // A started match with the computer cars taken off the island, so that only the island
    // and what is put on it matter; the player's car drives.
    void startAlone() {
        startStillMatch();
        for (PlayerCell* c : cars())
            if (!c->car.isMySelf) c->node().setActive(false);
        me()->car.isStart = true;
    }
    void place(glm::vec2 at, float heading) {
        engine::Node& car = me()->node();
        car.setPosition({at.x, car.position().y, at.y});
        car.setLocalEulerAngles({0.0f, heading, 0.0f});
        me()->carAngle = heading;
        me()->body()->setVelocity(glm::vec3(0.0f));
    }
    static glm::vec2 ground(const engine::Node& n) { return {n.position().x, n.position().z}; }
    GameOverPage* resultPage() {
        engine::Node* node = canvas().findChild("GameOverPage");
        return node ? node->getComponent<GameOverPage>() : nullptr;
    }

    Autopilot pilot;
};

TEST_F(AutopilotTest, TheStartButtonIsFoundWhereATapLandsOnIt) {
    const std::optional<glm::vec2> at = Autopilot::buttonOnScreen("startBtn");
    ASSERT_TRUE(at);
    engine::Node* hit = engine::Engine::current().ui().hit(*at);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, &pre().startBtn->node());
    EXPECT_FALSE(Autopilot::buttonOnScreen("goonBtn"));
}

// From the menu through a match to the next island, with nothing but taps and a held direction;
// the summary reads the result as the page shows it.
TEST_F(AutopilotTest, PlaysAMatchFromTheMenuToTheNextIslandAndTheSummaryReadsThePage) {
    GameController& game = GameController::instance();
    const engine::WeakRef<engine::Node> island = pre().map;
    MatchSummary summary;
    std::optional<MatchResult> result;
    bool started = false;
    for (int frame = 0; frame < 300 * 50 && !result; ++frame) {
        step();
        started = started || !game.isOver;
        result = summary.update(engine().time());
    }
    ASSERT_TRUE(started) << "the start button was never pressed";
    ASSERT_TRUE(result) << "no result page";
    ASSERT_NE(resultPage(), nullptr);
    EXPECT_EQ(std::to_string(result->place), resultPage()->rankText->text);
    EXPECT_EQ(std::to_string(result->kills), resultPage()->killText->text);
    EXPECT_EQ(result->island, "map4");
    EXPECT_EQ(result->cars, 12);
    EXPECT_EQ(result->number, 1);
    EXPECT_GT(result->seconds, 0.0);
    EXPECT_EQ(result->levelBefore, 1);
    EXPECT_EQ(result->levelAfter, game.playerLevel);
    const PlayerCell* knocker = game.getPlayerCellById(me()->beKilledPid);
    EXPECT_EQ(result->knockedOutBy, knocker ? knocker->playerName->text : "");

    for (int frame = 0; frame < 5 * 50 && island; ++frame) step();
    EXPECT_FALSE(island) << "continue was never pressed";
    EXPECT_FALSE(resultPage());
    EXPECT_TRUE(pre().PreScenePage->node().activeSelf());
    EXPECT_FALSE(MatchSummary::resultShowing());
}

// The held direction's screen x and y are the ground's x and z: the car gets to a chicken
// wherever it lies.
TEST_F(AutopilotTest, DrivesToAChicken) {
    startAlone();
    engine::Node* items = pre().map->findChild("ItemLayer");
    ASSERT_NE(items, nullptr);
    for (const glm::vec2 at : {glm::vec2(2.5f, -2.0f), glm::vec2(-2.0f, 2.5f)}) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        place({0.0f, 0.0f}, 90.0f);
        engine::Node* chicken = engine().assets().instantiate("art/Prefabs/chikenwitheffect", items);
        ASSERT_NE(chicken, nullptr);
        chicken->setLocalPosition({at.x, chicken->localPosition().y, at.y});
        const engine::WeakRef<engine::Node> alive(chicken);
        for (int frame = 0; frame < 4 * 50 && alive; ++frame) step();
        EXPECT_FALSE(alive) << "the chicken was not eaten; the car is at " << ground(me()->node()).x << ","
                            << ground(me()->node()).y;
    }
}

// Even for a chicken out on the water, just beyond the edge.
TEST_F(AutopilotTest, TurnsBackBeforeTheEdge) {
    startAlone();
    engine::Node* items = pre().map->findChild("ItemLayer");
    struct Case {
        glm::vec2 at;
        glm::vec2 out;
    };
    const Case cases[] = {
        {{7.0f, 0.0f}, {1, 0}}, {{-7.0f, 0.0f}, {-1, 0}}, {{0.0f, 7.2f}, {0, 1}}, {{0.0f, -6.2f}, {0, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        place(c.at, headingOf(c.out));
        const engine::WeakRef<engine::Node> lure = engine().assets().instantiate("art/Prefabs/chikenwitheffect", items);
        ASSERT_TRUE(lure);
        const glm::vec2 beyond = c.at + 3.0f * c.out;
        lure->setLocalPosition({beyond.x, lure->localPosition().y, beyond.y});
        EXPECT_LT(glm::dot(pilot.chooseDirection(*me()), c.out), 0.0f);
        for (int frame = 0; frame < 3 * 50; ++frame) step();
        ASSERT_TRUE(me()->car.isAlive);
        EXPECT_LT(glm::length(ground(me()->node())), glm::length(c.at) + 0.5f);
        if (lure) engine().destroy(*lure);
    }
}

}  // namespace
