/*
 * Checks the game controller's list of cars: the nearest rival, the heaviest car, lookups, counts
 * and clearing. Cars are built on nodes of their own and registered by addCar, and the order of
 * those calls matters because ties are settled by it. Queries pass over cars that were destroyed,
 * while their entries stay in the list. The first test instead checks the starting values and the
 * stored player level across two engine runs.
 */
#include <gtest/gtest.h>

#include "car/PlayerCell.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/StoredKeys.h"
#include "support/EngineFixture.h"

namespace {

class GameControllerTest : public EngineFixture {
protected:
    // Registers the car last, with its fields already set. The pid is also part of the node's
    // name.
    PlayerCell& addCar(int pid, glm::vec3 position, float quality = 1.0f, bool mySelf = false) {
        engine::Node& n = root("car" + std::to_string(pid));
        n.setLocalPosition(position);
        auto& cell = n.addComponent<PlayerCell>();
        cell.car.pid = pid;
        cell.car.quality = quality;
        cell.car.isMySelf = mySelf;
        gc().addPlayerCell(&cell);
        return cell;
    }
    static GameController& gc() { return GameController::instance(); }
};

TEST_F(GameControllerTest, StartsWithTheTuningDefaultsAndTheStoredLevel) {
    EXPECT_EQ(gc().playerLevel, 1) << "nothing stored";
    EXPECT_TRUE(gc().isOver);
    EXPECT_FLOAT_EQ(gc().originalSpeed, 1.5f);
    EXPECT_EQ(gc().enemyCout, 11);

    // The next run, with a level stored: its own object reads it.
    shutdownEngine();
    engine::Engine next;
    // Stored before this run first asks for the controller, which is the order that lets it pick
    // up 17.
    next.settings().setInt(storedKeys::kPlayerLevel.name, 17);
    EXPECT_EQ(gc().playerLevel, 17);
    EXPECT_EQ(&gc(), &GameController::instance());
}

TEST_F(GameControllerTest, NearestRivalIgnoresHeightAndSkipsCarsOutOfPlay) {
    PlayerCell& me = addCar(2, {0, 0, 0});
    EXPECT_EQ(gc().getNearestCell(me), nullptr) << "the only car in play has no rival";

    // On the ground plane this car is 2 away; with its height counted it would be the square root
    // of 29, about 5.4, and lose to the car at 3.
    PlayerCell& low = addCar(3, {2, -5, 0});
    addCar(4, {3, 0, 0});
    PlayerCell& nearest = addCar(5, {0, 0, 1});
    EXPECT_EQ(gc().getNearestCell(me), &nearest);
    nearest.car.isAlive = false;
    EXPECT_EQ(gc().getNearestCell(me), &low) << "2 units away and 5 lower beats 3 units away level";
}

// Both rivals are at distance 1, so an equal distance must not replace the one already found.
TEST_F(GameControllerTest, NearestRivalTieGoesToTheEarlierRegistered) {
    PlayerCell& me = addCar(2, {0, 0, 0});
    PlayerCell& first = addCar(3, {1, 0, 0});
    addCar(4, {-1, 0, 0});
    EXPECT_EQ(gc().getNearestCell(me), &first);
}

// The tie rule is the reverse of the nearest rival's: an equal quality replaces the earlier car.
// The search starts at 1, so with 0.5 and 0.9 there is no winner and callers must expect null.
TEST_F(GameControllerTest, HeaviestCarTiesGoToTheLaterAndNothingUnderOneWins) {
    PlayerCell& a = addCar(1, {}, 1.0f, true);
    PlayerCell& b = addCar(2, {});
    EXPECT_EQ(gc().getMaxQualityCell(), &b) << "all at 1: the last in play";
    a.car.quality = 2.0f;
    EXPECT_EQ(gc().getMaxQualityCell(), &a);
    b.car.quality = 2.0f;
    EXPECT_EQ(gc().getMaxQualityCell(), &b);
    a.car.quality = 0.5f;
    b.car.quality = 0.9f;
    EXPECT_EQ(gc().getMaxQualityCell(), nullptr);
}

TEST_F(GameControllerTest, RegistryQueriesAndClears) {
    PlayerCell& mine = addCar(1, {}, 1.0f, true);
    PlayerCell& bot = addCar(2, {});
    gc().addPlayerCell(&bot);  // no guard against a second registration
    gc().addPlayerCell(nullptr);
    // The player's car plus the bot counted twice; the null adds nothing.
    EXPECT_EQ(gc().getAliveCount(), 3);
    EXPECT_EQ(gc().getMainPayerCell(), &mine);
    EXPECT_EQ(gc().getPlayerCellById(2), &bot);
    EXPECT_EQ(gc().getPlayerCellById(0), nullptr);

    gc().clearEnemyCell();
    // Both entries of the bot are gone, not just the first.
    EXPECT_EQ(gc().getAllCell().size(), 1u);
    gc().clearMyCell();
    EXPECT_TRUE(gc().getAllCell().empty());
    EXPECT_EQ(gc().getAliveCount(), 0);
    EXPECT_EQ(gc().getMainPayerCell(), nullptr);
}

TEST_F(GameControllerTest, DestroyedCarsAreSkippedAndLeftInPlaceByClears) {
    addCar(1, {}, 1.0f, true);
    PlayerCell& bot = addCar(2, {});
    engine().destroy(bot.node());
    frames(1);
    EXPECT_EQ(gc().getAliveCount(), 1);
    EXPECT_EQ(gc().getPlayerCellById(2), nullptr);
    gc().clearEnemyCell();
    // The list's size is therefore not the number of cars in play; getAliveCount gives 1 here.
    EXPECT_EQ(gc().getAllCell().size(), 2u) << "an entry whose car is gone stays";
}

}  // namespace
