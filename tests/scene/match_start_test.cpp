/*
 * Follows a match from the menu through the start button and the countdown into play. A press
 * makes the bots, hidden at first, and the match itself begins only when the countdown page is
 * popped. The tests check names, places, headings and the timed reveal of the bots, the clock that
 * brings items, and a start with too many bots, a missing marker or no bots at all. Settings that
 * shape the scene, such as the map, the number of bots and the seed, have to be in place before
 * the scene is entered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/core/Utf8.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/GameData.h"
#include "match/StoredKeys.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"
#include "ui/UIManager.h"

namespace {

class MatchStart : public MatchFixture {
protected:
    // Stops at the menu with no match started, so each test presses start itself and can change
    // the scene before that.
    void SetUp() override {
        GameController::instance().playerName = "Tom";
        enterMatchScene();
    }
    // The player's car is left out, so the result runs from 10 just after the press down to 0.
    int hiddenBots() {
        int n = 0;
        for (PlayerCell* c : cars()) n += !c->car.isMySelf && !c->node().activeSelf();
        return n;
    }
};

TEST_F(MatchStart, TheStartButtonMakesElevenHiddenNamedBotsAndShowsTheCountdown) {
    // Differs from the name set in SetUp, so the stored name can only come from the field.
    pre().userNameInputField->setText("Ann");
    pressStart();
    EXPECT_EQ(engine::Engine::current().settings().getString(storedKeys::kPlayerName.name), "Ann");
    EXPECT_EQ(GameController::instance().playerName, "Ann");
    EXPECT_FALSE(pre().PreScenePage->node().activeSelf());
    EXPECT_EQ(pagesNamed("PrePlayPage"), 1);

    const std::vector<PlayerCell*> all = cars();
    ASSERT_EQ(all.size(), 12u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The player comes first with pid 1, and the bot at marker enemy1 has pid 2: a bot's pid
        // is its marker's number plus one.
        EXPECT_EQ(all[i]->car.pid, static_cast<int>(i) + 1);
        EXPECT_FALSE(all[i]->car.isStart);
        if (i == 0) continue;
        const engine::Node& node = all[i]->node();
        EXPECT_EQ(node.name(), "enemy" + std::to_string(i));
        EXPECT_EQ(node.parent(), pre().PhysicLayer.get());
        const glm::vec3 marker = pre().map->findChild("enemy" + std::to_string(i))->position();
        EXPECT_NEAR(node.position().x, marker.x, 1e-4f);
        EXPECT_FLOAT_EQ(all[i]->carAngle, PreScene::getAdjustAngleToOrigin(marker));
        // The limit is in characters, not bytes; a Chinese character takes three bytes in UTF-8.
        EXPECT_LE(engine::utf8::length(all[i]->playerName->text), 5u);
        names.insert(all[i]->playerName->text);
        EXPECT_TRUE(all[i]->machine);
    }
    // A set drops duplicates, so eleven entries mean that no two bots share a name.
    EXPECT_EQ(names.size(), 11u);
    // The first bot shows at once, the others one every 0.3 s.
    EXPECT_EQ(hiddenBots(), 10);
    runSeconds(0.3f);
    EXPECT_EQ(hiddenBots(), 9);
    // The eleventh bot is due at 10 * 0.3 = 3.0 s, and this brings the time to 3.05 s.
    runSeconds(2.75f);
    EXPECT_EQ(hiddenBots(), 0);
}

TEST_F(MatchStart, AnEmptyNameFieldKeepsTheNameAndTheMatchStillStarts) {
    pre().userNameInputField->setText("");
    pressStart();
    // SetUp set the name in memory only, so a key here would mean that the empty field had been
    // stored.
    EXPECT_FALSE(engine::Engine::current().settings().hasKey(storedKeys::kPlayerName.name));
    EXPECT_EQ(GameController::instance().playerName, "Tom");
    runUntilPlaying();
}

TEST_F(MatchStart, TheMatchStartsWhenTheCountdownPageIsGone) {
    pressStart();
    runSeconds(1.9f);
    // isOver stays true through the menu and the countdown; it turns false when play begins.
    EXPECT_TRUE(GameController::instance().isOver);
    runUntilPlaying();
    GameController& game = GameController::instance();
    EXPECT_TRUE(game.AIStartMove);
    EXPECT_TRUE(pre().PlayingPage->node().activeSelf());
    EXPECT_FALSE(pre().practiceNotice->activeSelf()) << "computer cars can end the match";
    EXPECT_EQ(pagesNamed("PrePlayPage"), 0);
    for (PlayerCell* c : cars()) EXPECT_TRUE(c->car.isStart) << c->car.pid;
}

TEST_F(MatchStart, OnlyThePopOfTheCountdownPageStartsTheMatch) {
    // One call has the right message with the wrong page, the other the right page with the wrong
    // message. Neither may start the match.
    pre().OnUIMessage(UIMEssageType::PopPage, "GameOverPage");
    pre().OnUIMessage(UIMEssageType::PushPage, "PrePlayPage");
    EXPECT_TRUE(GameController::instance().isOver);
    EXPECT_FALSE(GameController::instance().AIStartMove);
    EXPECT_FALSE(pre().PlayingPage->node().activeSelf());
}

TEST_F(MatchStart, ASecondPressReplacesTheBotsInsteadOfAddingASecondSet) {
    pressStart();
    // Calls the step behind the button directly, as the menu page is already hidden after the
    // first press.
    pre().initEnemyCell();
    frames(1);
    EXPECT_EQ(cars().size(), 12u);
    // The player's car is not a child of this layer, so twelve cars leave eleven children.
    EXPECT_EQ(pre().PhysicLayer->childCount(), 11u);
}

TEST_F(MatchStart, TheItemClockRunsOnlyInPlayAndKeepsItsExcess) {
    GameController& game = GameController::instance();
    // Thirty seconds in the menu, three times the item interval, must neither bring an item nor
    // move the clock.
    runSeconds(30.0f, 0.3f);
    EXPECT_EQ(pre().ItemLayer->childCount(), 0u);
    EXPECT_EQ(game.gameStartTime, 0.0f);
    pressStart();
    runUntilPlaying();
    // Keep the places free of cars, so that every attempt finds one.
    for (PlayerCell* c : cars()) c->car.isAlive = false;
    game.AIStartMove = false;
    // Play may already have used part of the interval, so the expected times below start from
    // here.
    const float startedAt = game.gameStartTime;
    int frame = 0;
    // The limit of 100 frames, or 30 s, ends the loop if no item comes.
    while (pre().ItemLayer->childCount() == 0 && frame < 100) {
        engine().frame(0.3f);
        ++frame;
    }
    // From zero, steps of 0.3 s pass 10 s at the 34th frame, at 10.2 s. The margin of about one
    // step covers a clock that did not start at zero.
    EXPECT_NEAR(startedAt + 0.3f * static_cast<float>(frame), 10.2f, 0.31f);
    // The interval is subtracted and the clock is not set to zero: at 10.2 s, 0.2 s is carried
    // over to the next item.
    EXPECT_NEAR(game.gameStartTime, startedAt + 0.3f * static_cast<float>(frame) - 10.0f, 1e-3f);
}

struct HeadingCase {
    glm::vec3 at;
    float heading;
};

TEST_F(MatchStart, CarsStartFacingTheCentre) {
    // A car at z = -5 must face +z, which is -90, and one at x = 5 must face -x, which is 180. The
    // centre itself has no direction and gives 0.
    const HeadingCase cases[] = {{{0, 0, -5}, -90}, {{0, 0, 5}, 90}, {{5, 0, 0}, 180}, {{-5, 0, 0}, 0}, {{0, 0, 0}, 0}};
    for (const HeadingCase& c : cases) EXPECT_FLOAT_EQ(PreScene::getAdjustAngleToOrigin(c.at), c.heading);
}

TEST_F(MatchStart, ACarsSizeFollowsItsWeight) {
    PlayerCell& car = *me();
    car.car.quality = 3.0f;
    PreScene::setPlayerSize(car);
    EXPECT_NEAR(car.node().localScale().x, 1.8f, 1e-5f);
    EXPECT_NEAR(car.node().localScale().z, 1.8f, 1e-5f);
}

// A map made for the test, in place of map1, with more bot markers than the game's eleven.
void useTestMap(engine::Assets& assets, int enemies) {
    std::string children =
        R"({"name": "ItemLayer"}, {"name": "LandLayer"}, {"name": "mainplayer", "position": [0, 0, -3]},
        {"name": "ground", "layer": "ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [24, 1, 24]}]})";
    // Lays the markers out in rows of nine, two units apart: number 13 stands at x = 13 % 9 - 4 =
    // 0 and z = 13 / 9 * 2 = 2, in whole-number division.
    for (int i = 1; i <= enemies; ++i)
        children += R"(, {"name": "enemy)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 9 - 4) +
                    ", 0, " + std::to_string(i / 9 * 2) + "]}";
    // Registered under the name of the first map, so the scene loads it as usual; index 0 selects
    // it.
    assets.addInline("art/Prefabs/map1", R"({"name": "map1", "children": [)" + children + "]}");
    assets.addInline("art/Prefabs/map1_collider", R"({"name": "map1_collider"})");
}

using MatchStartData = MatchFixture;

TEST_F(MatchStartData, MoreBotsThanNicknamesStartWithRepeatedNamesAndAreAllRevealed) {
    // The map and the number of bots must be set before the scene is entered, which is why this
    // test uses the plain fixture.
    useTestMap(engine().assets(), 35);
    GameController& game = GameController::instance();
    game.useMapIndex = 0;
    game.playerName = "Tom";
    game.enemyCout = 35;
    enterMatchScene();
    pressStart();
    EXPECT_EQ(cars().size(), 36u);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"enemyCout 35 is more than the 29 nicknames: some names repeat"});
    // The 35th bot, pid 36, is due at 34 * 0.3 = 10.2 s; the checks are made 0.05 s before and
    // after that.
    runSeconds(34 * 0.3f - 0.05f);
    EXPECT_FALSE(game.getPlayerCellById(36)->node().activeSelf());
    runSeconds(0.1f);
    // Shown, or already out: a car that drove off the test island is hidden by its fall.
    for (PlayerCell* c : cars()) EXPECT_TRUE(c->node().activeSelf() || !c->car.isAlive) << c->car.pid;
}

TEST_F(MatchStart, AMissingBotMarkerLeavesOutThatCarOnly) {
    // Renaming the marker hides it from the search by name and leaves the rest of the map as it
    // was.
    pre().map->findChild("enemy4")->setName("gone");
    pressStart();
    EXPECT_EQ(cars().size(), 11u);
    EXPECT_EQ(GameController::instance().getPlayerCellById(5), nullptr);
    // The later bots keep their numbers: pid 5 stays empty and the bot of marker enemy5 is still
    // pid 6.
    EXPECT_NE(GameController::instance().getPlayerCellById(6), nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"error------------------------------error"});
}

struct FairStartCase {
    int mapIndex;
    std::uint64_t seed;  // where the doors, rocks and trees stand
};

// A new player who does nothing: alone on the island (no computer cars), the car drives off
// towards the centre by itself and must still be on land three seconds later.
class FairStart : public MatchFixture, public ::testing::WithParamInterface<FairStartCase> {};

TEST_P(FairStart, WithNoInputThePlayersCarIsStillOnTheIslandThreeSecondsIn) {
    GameController& game = GameController::instance();
    // With no bots nothing can push the car, so only its own start heading and the island decide.
    game.enemyCout = 0;
    game.useMapIndex = GetParam().mapIndex;
    // Seeded before the scene is entered, because the doors, rocks and trees are placed while it
    // is built.
    engine::Engine::current().random().seed(GetParam().seed);
    enterMatchScene();
    const glm::vec3 start = me()->node().position();
    pressStart();
    runUntilPlaying();
    EXPECT_TRUE(pre().practiceNotice->activeSelf()) << "a match that cannot end says so";
    runSeconds(3.0f);
    EXPECT_TRUE(me()->car.isAlive);
    EXPECT_GT(me()->node().position().y, game.fallDefine);
    // A car that did not move would also still be on land, so it must have gone more than one
    // unit.
    EXPECT_GT(glm::distance(me()->node().position(), start), 1.0f) << "the car did not drive";
}

// Takes the number of maps from the game's table, so a map added there is tested without a change
// here.
std::vector<FairStartCase> everyIslandWithThreeSeeds() {
    std::vector<FairStartCase> cases;
    for (int map = 0; map < static_cast<int>(GameData::mapInfo.size()); ++map)
        for (std::uint64_t seed : {1u, 2u, 3u}) cases.push_back({map, seed});
    return cases;
}

// The map's number counts from 1 in the name, so index 0 with seed 1 becomes map1Seed1.
INSTANTIATE_TEST_SUITE_P(Islands, FairStart, ::testing::ValuesIn(everyIslandWithThreeSeeds()), [](const auto& test) {
    return "map" + std::to_string(test.param.mapIndex + 1) + "Seed" + std::to_string(test.param.seed);
});

}  // namespace
