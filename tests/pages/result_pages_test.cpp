/*
 * Tests the pages shown at the end of a match: the result page with place, kills and who knocked
 * the player out, and the win page that comes before it after a won match. Each test fills the car
 * registry first, since the result page reads it while it is being made. Button clicks and game
 * time then move the pages on, and the outcome is read from the page stack, the events sent to the
 * match scene and the calls recorded by the host.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "car/PlayerCell.h"
#include "engine/run/Engine.h"
#include "pages/GameOverPage.h"
#include "pages/GameWinPage.h"
#include "pages/PagesFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

class ResultPages : public PagesFixture {
protected:
    explicit ResultPages(const std::string& sceneFile = "PagesMatch") : PagesFixture(sceneFile) {}

    // The defaults describe a living car without kills or name; a knockedOutBy of 0 names no car
    // used here.
    struct Car {
        int pid;
        bool alive = true;
        int kills = 0;
        int knockedOutBy = 0;
        const char* name = "";
    };
    // Cars of a match as the registry holds them at its end; pid 1 is the player's.
    void cars(const std::vector<Car>& cars) {
        // The registry is handed plain pointers to cells, so it is emptied before the nodes of the
        // previous case are destroyed.
        GameController::instance().allCell.clear();
        engine::Node& parent = *scene().findRoot("Cars");
        for (engine::Node* old : parent.children()) engine().destroy(*old);
        for (const Car& c : cars) {
            engine::Node* node = engine().assets().instantiate("art/Prefabs/car1", &parent);
            // A failed ASSERT leaves only this helper, and the calling test goes on with the cars
            // made so far.
            ASSERT_NE(node, nullptr);
            PlayerCell& cell = *node->getComponent<PlayerCell>();
            cell.car.pid = c.pid;
            cell.car.isMySelf = c.pid == 1;
            cell.car.isAlive = c.alive;
            cell.car.killCount = c.kills;
            cell.beKilledPid = c.knockedOutBy;
            cell.playerName->text = c.name;
            GameController::instance().addPlayerCell(&cell);
        }
    }
    // The three texts as one value: the comparison lets a single EXPECT_EQ check them together,
    // and the output operator makes a failure readable.
    struct Shown {
        std::string place, kills, info;
        bool operator==(const Shown&) const = default;
        friend std::ostream& operator<<(std::ostream& o, const Shown& s) {
            return o << s.place << " | " << s.kills << " | " << s.info;
        }
    };
    Shown shown(const GameOverPage& page) { return {page.rankText->text, page.killText->text, page.info->text}; }
    void click(const engine::WeakRef<engine::Button>& button) {
        button->click();
        frames(1);
    }
};

TEST_F(ResultPages, ShowThePlaceTheKillsAndWhoKnockedThePlayerOut) {
    struct Case {
        const char* what;
        std::vector<Car> cars;
        Shown shown;
    };
    // The place is one more than the number of other cars still alive: with cars 2, 3 and 5 alive
    // the player is 4th, and with only car 3 alive 2nd. The info text stays empty unless the car
    // that did it is registered, so pid 9 in the fourth row gives none.
    const Case cases[] = {
        {"win", {{1, true, 11}, {2, false}, {3, false, 0, 1}}, {"1", "11", ""}},
        {"loss with three alive", {{1, false, 2}, {2, true}, {3, true}, {4, false}, {5, true}}, {"4", "2", ""}},
        {"knocked out by a named car",
         {{1, false, 0, 3}, {2, false}, {3, true, 1, 0, "小红"}},
         {"2", "0", "被小红淘汰"}},
        {"knocked out by a car no longer registered", {{1, false, 1, 9}, {2, true}}, {"2", "1", ""}},
        // A result page outside a match: read as a loss with no kills.
        {"no player's car", {{2, true}, {3, true}, {4, false}}, {"3", "0", ""}},
    };
    for (const Case& c : cases) {
        cars(c.cars);
        manager().PushPage("Prefab/GameOverPage");
        const GameOverPage* page = top<GameOverPage>();
        ASSERT_NE(page, nullptr) << c.what;
        // Filled while the page was made, before it is on screen.
        EXPECT_EQ(shown(*page), c.shown) << c.what;
        // Takes the page away so that the next case makes a new one from its own cars.
        manager().PopPage();
        frames(1);
    }
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(ResultPages, ContinueGoesBackToTheMatchSceneWithANewGameAndCallsTheHost) {
    cars({{1, false}, {2, true}});
    manager().PushPage("Prefab/GameOverPage");
    frames(1);
    GameOverPage& page = *top<GameOverPage>();

    // This button must change nothing: the page stays, and neither the match scene nor the host
    // hears of it.
    click(page.noAdbtn);
    EXPECT_THAT(stackNames(), ElementsAre("GameOverPage"));
    EXPECT_THAT(matchScene().events, IsEmpty());
    EXPECT_THAT(host.calls, IsEmpty());

    // The click pops the page that the reference names, so page must not be used below this line.
    click(page.goonBtn);
    EXPECT_THAT(stack(), IsEmpty());
    EXPECT_EQ(canvas().findChild("GameOverPage"), nullptr);
    ASSERT_EQ(matchScene().events.size(), 1u);
    EXPECT_EQ(matchScene().events[0].eventType, GameEventType::StartNewGame);
    EXPECT_FALSE(matchScene().events[0].eventData.has_value());
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].object, RecordingHost::kActivity);
    EXPECT_EQ(host.calls[0].method, "yuansheng");
    EXPECT_THAT(host.calls[0].args, IsEmpty());
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(ResultPages, TheWinPageShowsAPictureThenGivesWayToTheResultPage) {
    cars({{1, true, 3}, {2, false}});
    manager().PushPage("Prefab/GameWinPage");
    frames(1);
    const GameWinPage& win = *top<GameWinPage>();
    EXPECT_THAT(win.con->sprite, MatchesRegex("UIPic/zimian[1-6]"));

    // The two runs stop about 0.1 s before and 0.1 s after the stay time, so the change of pages
    // is pinned between them.
    const float stay = GameController::instance().winPageStayTime;
    engine().runFor(stay - 0.1f, kFrame);
    EXPECT_THAT(stackNames(), ElementsAre("GameWinPage"));
    EXPECT_THAT(host.calls, IsEmpty());

    engine().runFor(0.2f, kFrame);
    EXPECT_THAT(stackNames(), ElementsAre("GameOverPage"));
    EXPECT_EQ(canvas().findChild("GameWinPage"), nullptr);
    EXPECT_EQ(shown(*top<GameOverPage>()), (Shown{"1", "3", ""}));
    EXPECT_EQ(host.count("yuansheng"), 1);

    // A won match calls the host's hook twice: here, and on continue.
    click(top<GameOverPage>()->goonBtn);
    EXPECT_EQ(host.count("yuansheng"), 2);
    EXPECT_EQ(matchScene().count(GameEventType::StartNewGame), 1);
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(ResultPages, EveryPictureComesUpAndASeededRunShowsTheSameOnes) {
    // The same seed has to give the same pictures, which holds only while the page draws from the
    // engine's own generator.
    auto pictures = [this](std::uint64_t seed) {
        engine::Engine::current().random().seed(seed);
        std::vector<std::string> shown;
        // With six equally likely pictures, a given one is missing from 60 draws with a chance of
        // (5/6)^60, about 0.00002; the fixed seed keeps the outcome the same on each run.
        for (int i = 0; i < 60; ++i) {
            manager().PushPage("Prefab/GameWinPage");
            frames(1);
            shown.push_back(top<GameWinPage>()->con->sprite);
            manager().PopPage();
        }
        return shown;
    };
    const std::vector<std::string> first = pictures(7);
    // A set is sorted and drops repeats, so the six names can be compared in order.
    const std::set<std::string> distinct(first.begin(), first.end());
    EXPECT_THAT(distinct, ElementsAre("UIPic/zimian1", "UIPic/zimian2", "UIPic/zimian3", "UIPic/zimian4",
                                      "UIPic/zimian5", "UIPic/zimian6"));
    EXPECT_EQ(pictures(7), first);
}

class ResultPagesWithoutHost : public ResultPages {
protected:
    ResultPagesWithoutHost() : ResultPages("PagesMatchWithoutHost") {}
};

TEST_F(ResultPagesWithoutHost, AWonMatchRunsToTheEndWithoutAHostCall) {
    // The case depends on there being no host bridge, so the test stops if one is left or was
    // made.
    ASSERT_EQ(android::_instance, nullptr);
    cars({{1, true}, {2, false}});
    manager().PushPage("Prefab/GameWinPage");
    engine().runFor(GameController::instance().winPageStayTime + 0.1f, kFrame);
    ASSERT_THAT(stackNames(), ElementsAre("GameOverPage"));

    click(top<GameOverPage>()->goonBtn);

    EXPECT_THAT(stack(), IsEmpty());
    EXPECT_EQ(matchScene().count(GameEventType::StartNewGame), 1);
    EXPECT_THAT(host.calls, IsEmpty());
    EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace
