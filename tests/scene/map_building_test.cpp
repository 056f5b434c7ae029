/*
 * Builds the match scene under different settings and checks what stands in it before a match
 * starts: the map, its edge, the doors and obstacles, the player's car and the shown name. Each
 * test puts its settings into GameController first, because entering the scene reads them and
 * builds at once; startNewGame then builds again in the same scene. Expected counts come from the
 * map's own markers, so they hold for maps of different make. For marker counts that need a
 * special case, a small map is written as JSON and registered in place of map1 before the scene is
 * entered.
 */
#include <gtest/gtest.h>

#include <string>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/GameData.h"
#include "match/StoredKeys.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"

namespace {

using MapBuilding = MatchFixture;

// Ask for the layer again after each startNewGame: it belongs to the map, which is destroyed and
// replaced, so a kept reference would dangle.
engine::Node& land(PreScene& p) { return *p.LandLayer; }

// In the menu the player's car is the only one; the computer cars are not there yet.
TEST_F(MapBuilding, TheMenuShowsANewIslandWithThePlayersCarOnItsMarker) {
    GameController::instance().playerName = "Tom";
    enterMatchScene();
    PreScene& p = pre();
    GameController& game = GameController::instance();
    ASSERT_TRUE(p.map);
    EXPECT_EQ(p.map->parent(), p.MapAndPlayerLayer.get());
    EXPECT_EQ(p.map->name(), GameData::mapInfo[static_cast<std::size_t>(game.mapIndex)]);
    ASSERT_TRUE(p.mapCollider);
    EXPECT_EQ(p.ItemLayer.get(), p.map->findChild("ItemLayer"));
    EXPECT_EQ(p.LandLayer.get(), p.map->findChild("LandLayer"));

    ASSERT_EQ(cars().size(), 1u);
    PlayerCell& car = *cars().front();
    EXPECT_EQ(car.car.pid, 1);
    EXPECT_TRUE(car.car.isMySelf);
    EXPECT_FALSE(car.car.isStart);
    EXPECT_EQ(car.node().name(), "MainPalyer");
    EXPECT_EQ(&car.node(), p.mySelfCell.get());
    const glm::vec3 marker = p.map->findChild("mainplayer")->position();
    // The car only has to be near its marker, but its angle is compared with the one worked out
    // from the marker itself, not from where the car now stands.
    EXPECT_NEAR(car.node().position().x, marker.x, 0.05f);
    EXPECT_NEAR(car.node().position().z, marker.z, 0.05f);
    EXPECT_FLOAT_EQ(car.carAngle, PreScene::getAdjustAngleToOrigin(marker));

    EXPECT_TRUE(p.PreScenePage->node().activeSelf());
    EXPECT_FALSE(p.PlayingPage->node().activeSelf());
    EXPECT_FALSE(game.AIStartMove);
    EXPECT_TRUE(game.isOver);
    EXPECT_EQ(p.userNameInputField->text(), "Tom");
    EXPECT_EQ(p.userNameInputField->characterLimit, 5);
    EXPECT_EQ(p.score->text, "消灭：0");
    // The log stays empty only because a name was set; a drawn nickname would be reported there.
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

// Markers' world positions are used as local positions below these layers.
TEST_F(MapBuilding, TheSceneHasItsLayersAtTheOriginAndTheWaterApartFromTheLand) {
    GameController::instance().playerName = "Tom";
    enterMatchScene();
    for (const engine::WeakRef<engine::Node>& layer : {pre().PhysicLayer, pre().MapAndPlayerLayer}) {
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->position(), glm::vec3(0.0f));
        EXPECT_EQ(layer->lossyScale(), glm::vec3(1.0f));
        EXPECT_EQ(layer->localEulerAngles(), glm::vec3(0.0f));
    }
    // The water is a root of the scene and not a child of the map, so scaling the map does not
    // touch it.
    const engine::Node* water = scene().findRoot("Water");
    ASSERT_NE(water, nullptr);
    EXPECT_TRUE(water->compareTag("watertag"));
    EXPECT_LT(water->position().y, -1.0f);
    EXPECT_TRUE(pre().animator);
    EXPECT_TRUE(pre().animator->isPlaying("water"));
}

// Two markers go to the doors and each of the others gets one rock or one tree: a map with eight
// markers would have two doors and six obstacles. The first map is built by entering the scene,
// the later ones by startNewGame, so both ways are covered.
TEST_F(MapBuilding, DoorsAndOneObstacleOnEveryOtherLandscapeMarker) {
    for (int index = 0; index < static_cast<int>(GameData::mapInfo.size()); ++index) {
        GameController::instance().useMapIndex = index;
        if (index == 0) enterMatchScene();
        else pre().startNewGame();
        frames(1);
        PreScene& p = pre();
        int markers = 0;
        // Markers are numbered from 1 and may be fewer than ten, so they are counted by looking up
        // each name.
        for (int i = 1; i <= 10; ++i) markers += p.map->findChild("landscape" + std::to_string(i)) != nullptr;
        const engine::Node& l = land(p);
        EXPECT_EQ(countTagged(l, "door"), 2) << p.map->name();
        EXPECT_EQ(p.door1->name(), "door1");
        EXPECT_EQ(p.door2->name(), "door2");
        // Rocks are counted by tag and trees by name. Each rock comes with a separate node tagged
        // rock_collider, which must not be counted as another obstacle.
        const int rocks = countTagged(l, "rock"), colliders = countTagged(l, "rock_collider");
        const int trees = countNamed(l, "Tree_");
        EXPECT_EQ(rocks + trees, markers - 2) << p.map->name();
        EXPECT_EQ(colliders, rocks) << p.map->name();
        EXPECT_EQ(GameController::instance().mapIndex, index);
        EXPECT_EQ(p.map->name(), GameData::mapInfo[static_cast<std::size_t>(index)]);
    }
}

// Each of the five kinds should take a fifth of the places. The draw is random, so the shares are
// taken over 150 builds and may lie between 0.15 and 0.25.
TEST_F(MapBuilding, ObstacleKindsAreDrawnEvenly) {
    GameController::instance().useMapIndex = 0;
    enterMatchScene();
    int kinds[5] = {};
    int places = 0;
    for (int build = 0; build < 150; ++build) {
        pre().startNewGame();
        frames(1);
        for (const engine::Node* child : land(pre()).children()) {
            const std::string& n = child->name();
            for (int k = 0; k < 5; ++k) {
                const char* names[] = {"Rock_1", "Rock_2", "Rock_3", "Tree_1", "Tree_2"};
                if (n == names[k]) ++kinds[k], ++places;
            }
        }
    }
    for (int k : kinds) EXPECT_NEAR(static_cast<double>(k) / places, 0.2, 0.05);
}

// The scale applies to the whole map, but the edge takes it only in x and z; its height is 10
// whatever the scale.
TEST_F(MapBuilding, MapScaleScalesTheMapAndTheEdgeToTenHigh) {
    GameController::instance().mapScale = 1.5f;
    enterMatchScene();
    EXPECT_EQ(pre().map->localScale(), glm::vec3(1.5f));
    EXPECT_EQ(pre().mapCollider->localScale(), glm::vec3(1.5f, 10.0f, 1.5f));
}

TEST_F(MapBuilding, APlayerWithoutANameGetsANicknameThatIsNotStored) {
    enterMatchScene();
    const std::string& name = GameController::instance().playerName;
    ASSERT_FALSE(name.empty());
    // A drawn nickname already fits the field: cutting it for display changes nothing.
    EXPECT_EQ(name, GameData::shownName(name));
    EXPECT_EQ(pre().userNameInputField->text(), name);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"my name is " + name});
    // The nickname lives only in GameController; nothing is written under the name's key in the
    // settings.
    EXPECT_FALSE(engine::Engine::current().settings().hasKey(storedKeys::kPlayerName.name));
}

// The cut counts characters, not bytes: these seven take three bytes each in UTF-8, and five whole
// ones are shown. Only the field is cut, while the stored name keeps its full length.
TEST_F(MapBuilding, ALongStoredNameIsShownCutToFiveCharacters) {
    GameController::instance().playerName = "粉色味蕾的悲伤";
    enterMatchScene();
    EXPECT_EQ(pre().userNameInputField->text(), "粉色味蕾的");
    EXPECT_EQ(GameController::instance().playerName, "粉色味蕾的悲伤");
}

TEST_F(MapBuilding, ANewGameInTheMenuBuildsAnotherMapAndCarWithoutBots) {
    enterMatchScene();
    // Weak references turn false once their nodes are destroyed, which shows that the old map and
    // car are really gone and not just replaced in the fields.
    const engine::WeakRef<engine::Node> oldMap = pre().map;
    const engine::WeakRef<engine::Node> oldCar = pre().mySelfCell;
    pre().startNewGame();
    frames(1);
    EXPECT_FALSE(oldMap);
    EXPECT_FALSE(oldCar);
    EXPECT_EQ(cars().size(), 1u);
    EXPECT_EQ(pre().MapAndPlayerLayer->childCount(), 3u);  // map, its edge, the car
    EXPECT_EQ(pre().PhysicLayer->childCount(), 0u);
}

TEST_F(MapBuilding, AMapIndexOutsideTheTableIsReportedAndAMapIsDrawn) {
    // The table holds indices 0 to 10, so 11 is the first one outside it.
    GameController::instance().useMapIndex = 11;
    GameController::instance().playerName = "Tom";
    enterMatchScene();
    EXPECT_TRUE(pre().map);
    EXPECT_GE(GameController::instance().mapIndex, 0);
    EXPECT_LT(GameController::instance().mapIndex, 11);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"useMapIndex 11 names no map (0 to 10); choosing one at random"});
}

// A map made for the test, in place of map1: its markers say what the case needs.
void useTestMap(engine::Assets& assets, int landscapes, int enemies) {
    // These nodes are in every test map. The list ends without a comma because each marker added
    // below brings its own, so zero markers still give valid JSON.
    std::string children =
        R"({"name": "ItemLayer"}, {"name": "LandLayer"}, {"name": "mainplayer", "position": [0, 0, -3]})";
    // For i = 1 this adds a marker named landscape1 at [1, 0, 2]. The raw strings are closed and
    // reopened around each number.
    for (int i = 1; i <= landscapes; ++i)
        children +=
            R"(, {"name": "landscape)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i) + ", 0, 2]}";
    // The enemies stand in a row of their own at z = 4, starting at x = -6; eleven of them reach x
    // = 4.
    for (int i = 1; i <= enemies; ++i)
        children +=
            R"(, {"name": "enemy)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i - 7) + ", 0, 4]}";
    // The map and its edge are separate prefabs, so both are replaced. This has to happen before
    // the scene is entered, and the test has to choose index 0 to get map1.
    assets.addInline("art/Prefabs/map1", R"({"name": "map1", "children": [)" + children + "]}");
    assets.addInline("art/Prefabs/map1_collider", R"({"name": "map1_collider"})");
}

// Doors come only in pairs, so a lone marker is used for an obstacle and door1 stays empty. The
// shortage is reported once.
TEST_F(MapBuilding, AMapWithOneLandscapeMarkerGetsNoDoorsButAnObstacle) {
    useTestMap(engine().assets(), 1, 11);
    GameController::instance().useMapIndex = 0;
    GameController::instance().playerName = "Tom";
    enterMatchScene();
    EXPECT_EQ(countTagged(land(pre()), "door"), 0);
    EXPECT_FALSE(pre().door1);
    EXPECT_EQ(countTagged(land(pre()), "rock") + countNamed(land(pre()), "Tree_"), 1);
    EXPECT_EQ(log.errors(), std::vector<std::string>{
                                "art/Prefabs/map1: one landscape marker cannot hold two doors; it gets an obstacle"});
}

TEST_F(MapBuilding, AMapWithoutLandscapeMarkersHasNoDoorsAndNoObstacles) {
    useTestMap(engine().assets(), 0, 11);
    GameController::instance().useMapIndex = 0;
    enterMatchScene();
    EXPECT_EQ(land(pre()).childCount(), 0u);
}

// The smallest map with doors: both markers are used up and 2 - 2 = 0 are left for obstacles.
TEST_F(MapBuilding, TwoLandscapeMarkersAreTheTwoDoors) {
    useTestMap(engine().assets(), 2, 11);
    GameController::instance().useMapIndex = 0;
    enterMatchScene();
    EXPECT_EQ(countTagged(land(pre()), "door"), 2);
    EXPECT_EQ(land(pre()).childCount(), 2u);
}

}  // namespace
