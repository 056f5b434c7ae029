/*
 * Drives the UI manager through replacing, pushing, popping and refreshing scenes, and checks that
 * its page record, the engine's loaded scenes, the listener journal and the log agree. Scene
 * requests are made first and carried out by the next frame, so many tests check once right after
 * the call and again after frames(1). What the setup wrote to the journal or log is cleared before
 * the call under test, so the expectations hold only that call's effects. The last test builds its
 * own engines, because it is about what survives from one run to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "support/CaseNames.h"
#include "ui/UIManager.h"
#include "ui/UiFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Kind = UIMEssageType;

class SceneStackTest : public UiFixture {
protected:
    // Gives the names in the record's own iteration order. ElementsAre compares order as well as
    // content, so expectations must list the scenes in that order.
    std::vector<std::string> recorded() {
        std::vector<std::string> names;
        for (const auto& [name, stack] : manager().scenePageInfo) names.push_back(name);
        return names;
    }
};

TEST_F(SceneStackTest, FirstReplaceRecordsTheSceneAndLoadsItInPlaceOfEverything) {
    manager().ReplaceScene("UiTestMatch");

    // The record changes inside the call itself, one frame before the scene does.
    EXPECT_THAT(recorded(), ElementsAre("UiTestMatch"));
    EXPECT_TRUE(manager().scenePageInfo.at("UiTestMatch").empty());
    EXPECT_EQ(scene().name(), "Test");  // the load is carried out next frame
    frames(1);

    EXPECT_THAT(log.infos(), ElementsAre("UIManager Test unloaded", "Scenes: Replaced, UiTestMatch",
                                         "UIManager UiTestMatch loaded mode is Single"));
    EXPECT_THAT(log.errors(), IsEmpty());
    EXPECT_EQ(scene().name(), "UiTestMatch");
    ASSERT_EQ(manager().runningScene.size(), 1u);
    // Compares addresses, so a different scene of the same name would not pass.
    EXPECT_EQ(manager().runningScene[0].get(), &scene());
}

TEST_F(SceneStackTest, ResetManagerNoLongerHearsSceneEvents) {
    manager().ReplaceScene("UiTestMatch");
    // The reset falls between the request and the frame that carries it out. The engine still
    // finishes the load, but no manager line is logged and no running scene is noted.
    UIManager::resetInstanceForTests();
    frames(1);

    EXPECT_THAT(log.lines(), IsEmpty());
    EXPECT_EQ(scene().name(), "UiTestMatch");
    EXPECT_TRUE(manager().runningScene.empty());
}

// The parameter is the name of the scene to go to: a different one, or the one already current.
class ReplaceWithPages : public SceneStackTest, public testing::WithParamInterface<const char*> {};

TEST_P(ReplaceWithPages, AnnouncesEachPageBottomFirstThenTheSceneBeforeAnyLoad) {
    enterScene("UiTestMatch");
    listener({{Kind::PopPage, "X"}, {Kind::PopPage, "Y"}, {Kind::PopScene, "UiTestMatch"}});
    manager().PushPage("ui/PageX");
    manager().PushPage("ui/PageY");
    // Drops what entering the scene and pushing the two pages wrote, leaving the notices of
    // ReplaceScene alone.
    journal().clear();

    manager().ReplaceScene(GetParam());

    // Checked before any frame runs: the notices go out within the call, while the old scene is
    // still the current one.
    EXPECT_THAT(journal(), ElementsAre("L PopPage X", "L PopPage Y", "L PopScene UiTestMatch"));
    EXPECT_EQ(scene().name(), "UiTestMatch");
    EXPECT_THAT(recorded(), ElementsAre(GetParam()));
    // In the case that reloads UiTestMatch the key is the same as before, so an empty stack shows
    // that the two old pages were dropped and not carried over.
    EXPECT_TRUE(manager().scenePageInfo.at(GetParam()).empty());
    EXPECT_TRUE(manager().runningScene.empty());
    frames(1);
    EXPECT_EQ(scene().name(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(ToAnotherSceneOrItself, ReplaceWithPages, testing::Values("UiTestOther", "UiTestMatch"),
                         NameOfCase());

TEST_F(SceneStackTest, PushThenPopOfASceneBesideTheCurrentOne) {
    enterScene("UiTestMatch");
    // Kept to recognise this very scene later. The additive load leaves it in place, so the
    // reference stays good.
    engine::Scene& match = scene();
    listener({{Kind::PushScene, "UiTestOther"}, {Kind::PopPage, "Y"}, {Kind::PopScene, "UiTestOther"}});
    journal().clear();

    manager().PushScene("UiTestOther");
    EXPECT_THAT(recorded(), ElementsAre("UiTestMatch", "UiTestOther"));
    frames(1);

    EXPECT_THAT(log.infos(),
                ElementsAre("UIManager UiTestOther loaded mode is Additive", "Scenes: UiTestMatch, UiTestOther"));
    EXPECT_EQ(scene().name(), "UiTestOther");
    ASSERT_EQ(manager().runningScene.size(), 2u);
    EXPECT_EQ(manager().runningScene[0].get(), &match);
    // Pushed after UiTestOther has become current, so the page belongs to that scene and its
    // notice comes out when that scene is popped.
    manager().PushPage("ui/PageY");
    log.clear();
    journal().clear();

    manager().PopScene();

    EXPECT_THAT(journal(), ElementsAre("L PopPage Y", "L PopScene UiTestOther"));
    EXPECT_THAT(recorded(), ElementsAre("UiTestMatch"));
    EXPECT_EQ(&scene(), &match);  // made active at once; the unload follows
    EXPECT_THAT(manager().runningScene, ElementsAre(engine::WeakRef<engine::Scene>(&match)));
    frames(1);
    // The switch of active scene is logged with the old name first and the new one second, ahead
    // of the unload.
    EXPECT_THAT(log.infos(), ElementsAre("Scenes: UiTestOther, UiTestMatch", "UIManager UiTestOther unloaded"));
    EXPECT_EQ(engine().scenes().findScene("UiTestOther"), nullptr);
}

TEST_F(SceneStackTest, PushingARecordedSceneKeepsItsPagesWithoutNotice) {
    enterScene("UiTestMatch");
    listener({{Kind::PopPage, "X"}, {Kind::PopScene, "UiTestMatch"}});
    manager().PushPage("ui/PageX");
    journal().clear();

    // The name is already a key in the record. A push must leave its stack of one page as it is,
    // where a replace would announce and drop it.
    manager().PushScene("UiTestMatch");

    EXPECT_THAT(journal(), IsEmpty());
    EXPECT_EQ(manager().scenePageInfo.at("UiTestMatch").size(), 1u);
}

TEST_F(SceneStackTest, PoppingASceneLoadedTwiceUnloadsTheOneItPopped) {
    enterScene("UiTestMatch");
    // Both loaded scenes will bear the same name, so only the address tells which one was
    // unloaded.
    engine::Scene& first = scene();
    manager().PushScene("UiTestMatch");
    frames(1);
    ASSERT_EQ(engine().scenes().loadedScenes().size(), 2u);
    // Makes sure the second load is current. Without this the pop could remove the first scene and
    // the test would prove nothing.
    ASSERT_NE(&scene(), &first);

    manager().PopScene();
    frames(1);

    EXPECT_EQ(engine().scenes().loadedScenes(), std::vector<engine::Scene*>{&first});
    EXPECT_EQ(&scene(), &first);
}

TEST_F(SceneStackTest, PoppingASceneTheManagerNeverRecordedStillAnnouncesAndUnloadsIt) {
    // Gives the engine a scene to fall back on once Test is unloaded.
    engine().scenes().createScene("Side");
    listener({{Kind::PopPage, "X"}, {Kind::PopScene, "Test"}});
    journal().clear();

    manager().PopScene();

    // The listener waits for a page notice too, but Test has no recorded pages, so only the scene
    // is announced.
    EXPECT_THAT(journal(), ElementsAre("L PopScene Test"));
    EXPECT_EQ(scene().name(), "Test");  // nothing running, so the manager makes nothing active
    frames(1);
    // The engine moves on to the scene that is left; the unloaded one has lost its name.
    EXPECT_THAT(log.infos(), ElementsAre("UIManager Test unloaded", "Scenes: Replaced, Side"));
    EXPECT_EQ(scene().name(), "Side");
}

TEST_F(SceneStackTest, RefreshReachesTheScenePageByTheSceneNameOnly) {
    enterScene("UiTestOther");

    // The numbers tell the calls apart: 1 uses the page's name, 2 a scene that is not current, 3
    // the current scene. Only 3 may arrive.
    manager().RefreshSceneByName("OtherScenePage", 1);
    manager().RefreshSceneByName("UiTestMatch", 2);
    manager().RefreshSceneByName("UiTestOther", 3);

    EXPECT_THAT(journal(), ElementsAre("OtherScenePage refresh 3"));
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(SceneStackTest, MatchEventsReachTheMatchScenePageOnceItIsCurrent) {
    engine().assets().addInline(
        "scenes/PreScene",
        R"({"roots": [{"name": "Canvas", "components": [{"type": "UiTestPage", "pageName": "PreScene"}]}]})");
    GameEvent door;
    door.eventType = GameEventType::CollisionDoor;
    door.eventData = EventCollisionDoor(4, "door2");

    manager().RefreshSceneByName("PreScene", door);  // still on the start scene: dropped
    EXPECT_THAT(log.lines(), IsEmpty());
    enterScene("PreScene");
    manager().RefreshSceneByName("PreScene", door);

    auto* page = canvas().getComponent<UiTestPage>();
    ASSERT_NE(page, nullptr);
    // The pointer form of any_cast gives null on a wrong type instead of throwing, so the
    // assertion below can report it. The event's own data is unwrapped the same way.
    const auto* received = std::any_cast<GameEvent>(&page->lastRefresh);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->eventType, GameEventType::CollisionDoor);
    const auto* payload = std::any_cast<EventCollisionDoor>(&received->eventData);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->cellPid, 4);
    EXPECT_EQ(payload->doorName, "door2");
}

// One row: the root nodes to create, in order, and the journal and error lines that a single
// refresh must then produce.
struct PageRootCase {
    const char* what;
    std::vector<std::pair<std::string, bool>> roots;  // name, carries a page labelled by its index
    std::vector<std::string> journal;
    std::vector<std::string> errors;
};

class RefreshPageRoot : public SceneStackTest, public testing::WithParamInterface<PageRootCase> {};

TEST_P(RefreshPageRoot, TakesTheFirstCanvasAndNeedsAPageOnIt) {
    const PageRootCase& c = GetParam();
    for (std::size_t i = 0; i < c.roots.size(); ++i) {
        engine::Node& node = root(c.roots[i].first);
        // The index in the label shows which canvas answered: the node at index 1 writes "root1
        // refresh ping".
        if (c.roots[i].second) node.addComponent<UiTestPage>().label = "root" + std::to_string(i);
    }
    journal().clear();

    manager().RefreshSceneByName("Test", std::string("ping"));

    EXPECT_EQ(journal(), c.journal);
    EXPECT_EQ(log.errors(), c.errors);
}

// The second row's lower-case "canvas" shows that the name must match exactly. The third shows
// that the search stops at the first Canvas, even when a later one carries a page.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshPageRoot,
    testing::Values(PageRootCase{"FirstOfTwoCanvases",
                                 {{"Hud", true}, {"Canvas", true}, {"Canvas", true}},
                                 {"root1 refresh ping"},
                                 {}},
                    PageRootCase{"NoCanvas", {{"Hud", true}, {"canvas", true}}, {}, {"that scene don't have canvas"}},
                    PageRootCase{"CanvasWithoutPage",
                                 {{"Canvas", false}, {"Canvas", true}},
                                 {},
                                 {"scene Test: its Canvas carries no page component"}}),
    [](const auto& param) { return std::string(param.param.what); });

// The match-wide object and the manager belong to the run: they go with its engine, and the next
// run starts with fresh ones that listen to its own scene events.
TEST(SingleObjects, GoWithTheEngineAndComeFreshWithTheNextRun) {
    {
        // The inner block ends this engine before the next one is built, so the two runs never
        // overlap.
        engine::Engine run;
        GameController::instance().playerName = "first run";
        UIManager::Instance().PushScene("Elsewhere");
    }
    engine::Engine next;
    EXPECT_NE(GameController::instance().playerName, "first run");
    EXPECT_TRUE(UIManager::Instance().scenePageInfo.empty());
    engine::LogCapture log;
    next.scenes().createScene("Test");
    next.assets().addInline("scenes/Next", R"({"roots": [{"name": "ground"}]})");
    next.scenes().loadSceneAsync("Next", engine::LoadSceneMode::Single);
    next.runFrames(1, 0.02f);
    // Exactly one line is expected: a manager left listening from the first run would add a
    // second.
    EXPECT_THAT(log.infos(), testing::Contains("UIManager Next loaded mode is Single").Times(1));
}

}  // namespace
