/*
 * Checks how the manager keeps its lists of pages to notify, one list per message kind and name,
 * and whom it calls when pages are pushed or popped and scenes loaded. Loose pages, which are on
 * no stack, register as listeners; the test then makes the manager act and compares the shared
 * journal with the expected lines in order. The journal is cleared after the set-up, so that the
 * lines from making the listeners do not count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/UIManager.h"
#include "ui/UiFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Kind = UIMEssageType;

class MessageRegistryTest : public UiFixture {
protected:
    // PushPage needs a "Canvas" and a recorded stack for the current scene, and loading the scene
    // through the manager gives both.
    MessageRegistryTest() { enterScene("UiTestMatch"); }
};

// Other shares the kind with one registration ("Y", PopPage) and the name with another ("X",
// PushScene); neither is enough to be called.
TEST_F(MessageRegistryTest, NotifiesRegisteredPagesInOrderOfRegistrationAndOnlyForTheirKindAndName) {
    UiTestPage& first = loosePage("First");
    UiTestPage& second = loosePage("Second");
    UiTestPage& other = loosePage("Other");
    manager().RegisterUIMessage("X", Kind::PopPage, first);
    manager().RegisterUIMessage("X", Kind::PopPage, second);
    manager().RegisterUIMessage("X", Kind::PushPage, first);
    manager().RegisterUIMessage("Y", Kind::PopPage, other);
    manager().RegisterUIMessage("X", Kind::PushScene, other);
    journal().clear();

    manager().PushPage("ui/PageX");
    manager().PopPage();

    // No frame runs in this test, so the journal holds no "start" or "destroy" line.
    EXPECT_THAT(journal(), ElementsAre("X create", "X enable", "X data none", "First PushPage X", "First PopPage X",
                                       "Second PopPage X"));
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(MessageRegistryTest, RegisteringTwiceIsRefusedAndThePageIsStillNotifiedOnce) {
    UiTestPage& page = loosePage("ShowInfoPage");
    manager().RegisterUIMessage("X", Kind::PushPage, page);
    manager().RegisterUIMessage("X", Kind::PushPage, page);
    journal().clear();

    manager().PushPage("ui/PageX");

    // The refusal is logged at the second registration. The count then shows that the list holds
    // the page once, not twice.
    EXPECT_THAT(errors(), ElementsAre("please do not register X PushPage again"));
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "ShowInfoPage PushPage X"), 1);
}

// One row: who registers, how often the page unregisters, and the log lines expected from all of
// that together.
struct UnregisterCase {
    const char* what;
    bool registerFirst;   // the page registers under SurePage / PopPage, then unregisters once
    bool otherRegisters;  // another page registers under SurePage / PopPage
    int unregisterTimes;
    std::vector<std::string> errors;
};

class UnregisterFailures : public MessageRegistryTest, public testing::WithParamInterface<UnregisterCase> {};

TEST_P(UnregisterFailures, LogOneLineAndChangeNothing) {
    const UnregisterCase& c = GetParam();
    UiTestPage& page = loosePage("ShowInfoPage");
    UiTestPage& other = loosePage("Other");
    // Other goes in first, so with both registered the list is {other, page}, and a correct
    // removal leaves {other}.
    if (c.otherRegisters) manager().RegisterUIMessage("SurePage", Kind::PopPage, other);
    if (c.registerFirst) manager().RegisterUIMessage("SurePage", Kind::PopPage, page);
    for (int i = 0; i < c.unregisterTimes; ++i) manager().UnRegisterUIMessage("SurePage", Kind::PopPage, page);

    EXPECT_EQ(errors(), c.errors);
    const auto& registry = manager().popPageMessage;
    // An entry exists once somebody has registered, even if its list is empty again. With no
    // registration the count must be 0, which shows that a failed unregister does not create an
    // entry.
    ASSERT_EQ(registry.count("SurePage"), c.registerFirst || c.otherRegisters ? 1u : 0u);
    if (c.otherRegisters) {
        EXPECT_EQ(registry.at("SurePage"), (std::vector<engine::WeakRef<UIPage>>{&other}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnregisterFailures,
    testing::Values(
        UnregisterCase{"NameNeverRegistered", false, false, 1, {"the PopPage don;t have SurePageregistered"}},
        UnregisterCase{"PageNotInTheList", false, true, 1, {"ShowInfoPage don't registered PopPage SurePage"}},
        // The entry outlives its last page: the second time it is the page that is missing.
        UnregisterCase{"EntryLeftEmpty", true, false, 2, {"ShowInfoPage don't registered PopPage SurePage"}},
        UnregisterCase{"RegisteredOnce", true, true, 1, {}}),
    [](const auto& param) { return std::string(param.param.what); });

// Each kind has its own map, so taking the page out of pushPageMessage leaves its place in
// popPageMessage alone.
TEST_F(MessageRegistryTest, UnregisteringRemovesOnlyThatPageAndOnlyForThatKind) {
    UiTestPage& page = loosePage("Listener");
    manager().RegisterUIMessage("X", Kind::PushPage, page);
    manager().RegisterUIMessage("X", Kind::PopPage, page);
    manager().UnRegisterUIMessage("X", Kind::PushPage, page);
    journal().clear();

    manager().PushPage("ui/PageX");
    manager().PopPage();

    EXPECT_THAT(journal(), ElementsAre("X create", "X enable", "X data none", "Listener PopPage X"));
    // at() throws if the entry is gone, so this also checks that the name stays with an empty
    // list.
    EXPECT_TRUE(manager().pushPageMessage.at("X").empty());
}

// The list is {A, B, C} when the first push is announced. A's handler turns it into {C, Late} in
// the middle of the round: B is skipped although it was due, C is not missed although the list
// shrank, and Late waits for the next round.
TEST_F(MessageRegistryTest, PagesMayRegisterAndUnregisterWhileBeingNotified) {
    UiTestPage& a = loosePage("A");
    UiTestPage& b = loosePage("B");
    UiTestPage& c = loosePage("C");
    UiTestPage& late = loosePage("Late");
    // A takes itself and B off the list and puts Late on it; C, after B, is still called.
    a.onMessage = [&](UiTestPage& self, UIMEssageType, const std::string&) {
        manager().UnRegisterUIMessage("X", Kind::PushPage, self);
        manager().UnRegisterUIMessage("X", Kind::PushPage, b);
        manager().RegisterUIMessage("X", Kind::PushPage, late);
    };
    for (UiTestPage* p : {&a, &b, &c}) manager().RegisterUIMessage("X", Kind::PushPage, *p);
    journal().clear();

    manager().PushPage("ui/PageX");
    manager().PushPage("ui/PageX");

    EXPECT_THAT(journal(), ElementsAre("X create", "X enable", "X data none", "A PushPage X", "C PushPage X",
                                       "X create", "X enable", "X data none", "C PushPage X", "Late PushPage X"));
    // A second call of A would try to unregister pages already removed and log errors, so this
    // also shows that A ran once.
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(MessageRegistryTest, PageDestroyedWithoutUnregisteringIsNeverCalledAgain) {
    UiTestPage& gone = loosePage("Gone");
    UiTestPage& stays = loosePage("Stays");
    manager().RegisterUIMessage("X", Kind::PushPage, gone);
    manager().RegisterUIMessage("X", Kind::PushPage, stays);
    engine().destroy(gone.node());
    // Destruction is finished at the end of a frame; until then the page object still exists.
    frames(1);
    journal().clear();

    manager().PushPage("ui/PageX");

    EXPECT_THAT(journal(), ElementsAre("X create", "X enable", "X data none", "Stays PushPage X"));
    // Nor does it stand in the way of a new page built where it was.
    UiTestPage& next = loosePage("Next");
    manager().RegisterUIMessage("X", Kind::PushPage, next);
    EXPECT_THAT(errors(), IsEmpty());
}

// PushScene only asks for the load. The announcement comes during the next frame, so the journal
// is checked both before and after it.
TEST_F(MessageRegistryTest, SceneLoadIsAnnouncedToPagesRegisteredForThatSceneName) {
    UiTestPage& page = loosePage("Listener");
    manager().RegisterUIMessage("UiTestOther", Kind::PushScene, page);
    // This registration names the scene that is already current. It must stay silent, or the
    // journal would show a second PushScene line.
    manager().RegisterUIMessage("UiTestMatch", Kind::PushScene, page);
    journal().clear();

    manager().PushScene("UiTestOther");
    EXPECT_THAT(journal(), IsEmpty());
    frames(1);

    // Last in the load, after the scene's own creation; first frames come after it.
    EXPECT_THAT(journal(), ElementsAre("OtherScenePage create", "OtherScenePage enable",
                                       "Listener PushScene UiTestOther", "Listener start", "OtherScenePage start"));
}

}  // namespace
