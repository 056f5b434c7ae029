/*
 * Checks the stack of pages the manager keeps for each scene: what a push does and in what order,
 * which page a pop or a refresh reaches, and what is logged when one cannot be done. Pages are
 * pushed from templates under the "Canvas" node, and the tests compare the journal, the error log,
 * the stack and the node tree. A popped page leaves the stack at once, but its node lives until
 * the end of the frame, so many tests look once before frames(1) and once after.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "support/CaseNames.h"
#include "ui/UIManager.h"
#include "ui/UiFixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Kind = UIMEssageType;

class PageStackTest : public UiFixture {
protected:
    PageStackTest() { enterScene("UiTestMatch"); }

    // at() throws for a scene without a record, so this is for scenes entered through the manager.
    UIManager::PageStack& stack() { return manager().scenePageInfo.at(scene().name()); }
    // The label is set after PushPage returns. The lines written during the push therefore carry
    // the page name, as in "X create", and later ones the label, as in "again start".
    UiTestPage& push(const std::string& path, const std::string& label) {
        manager().PushPage(path);
        // The cast holds because the templates pushed here carry a UiTestPage. The new page is the
        // last entry of the stack.
        auto& page = static_cast<UiTestPage&>(*stack().back().page);
        page.label = label;
        return page;
    }
    // Labels run from the bottom of the stack to the top; an entry whose page has been destroyed
    // shows as "(gone)".
    std::vector<std::string> stackLabels() {
        std::vector<std::string> labels;
        for (const auto& entry : stack())
            labels.push_back(entry.page ? static_cast<UiTestPage&>(*entry.page).who() : "(gone)");
        return labels;
    }
};

TEST_F(PageStackTest, PushedPageGetsItsDataBeforeItIsNamedAndStackedAndIsAnnouncedLast) {
    listener({{Kind::PushPage, "X"}});
    // The node is called "Placed" and the page "X", so the test can tell whether the node has been
    // renamed yet.
    engine().assets().addInline(
        "ui/PlacedX",
        R"({"name": "Placed", "position": [1, 2, 3], "components": [{"type": "UiTestPage", "pageName": "X"}]})");
    std::vector<std::string> seenInData;
    // The probe runs inside OnReceiveData, in the middle of the push, and records the node's name
    // and whether the manager can find the page at that moment.
    UiTestPage::dataProbe = [&](UiTestPage& self) {
        seenInData = {self.node().name(), manager().GetUIPageByName("UiTestMatch", "X") ? "found" : "not found"};
    };
    journal().clear();

    manager().PushPage("ui/PlacedX", std::string("hello"));

    EXPECT_THAT(journal(), ElementsAre("X create", "X enable", "X data hello", "L PushPage X"));
    EXPECT_THAT(seenInData, ElementsAre("Placed", "not found"));
    engine::Node* node = canvas().findChild("X");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(manager().GetUIPageByName("UiTestMatch", "X"), node->getComponent<UIPage>());
    EXPECT_THAT(errors(), IsEmpty());
    // The first "start" comes with the next frame, not with the push. L was made before X, so it
    // starts first.
    journal().clear();
    frames(1);
    EXPECT_THAT(journal(), ElementsAre("L start", "X start"));
}

// The page is still created under the Canvas and given its data, but with no stack to go on it is
// neither announced nor found by name.
TEST_F(PageStackTest, PushOnASceneTheManagerNeverRecordedLeavesThePageOnNoStack) {
    // Loaded by the engine itself, like the start scene: current, but not recorded.
    engine().scenes().loadSceneAsync("UiTestOther", engine::LoadSceneMode::Single);
    frames(1);
    listener({{Kind::PushPage, "X"}});
    log.clear();
    journal().clear();

    manager().PushPage("ui/PageX", 42);

    EXPECT_THAT(errors(), ElementsAre("can't find scene page info"));
    EXPECT_THAT(journal(), ElementsAre("X create", "X enable", "X data 42"));
    EXPECT_NE(canvas().findChild("X"), nullptr);
    // count() does not insert, so this shows that the failed push left no new record behind.
    EXPECT_EQ(manager().scenePageInfo.count("UiTestOther"), 0u);
    EXPECT_EQ(manager().GetUIPageByName("UiTestOther", "X"), nullptr);
}

// The states in which an operation can fail: no root named "Canvas", a current scene without a
// record, a recorded scene with no pages, and a stacked page whose node has another name than the
// page.
enum class Situation { NoCanvas, Unrecorded, EmptyStack, NodeRenamed };
enum class Op { Push, PopTop, PopNamed, Refresh };

struct FailureCase {
    const char* what;
    Situation situation;
    Op op;
    std::vector<std::string> errors;
    std::vector<std::string> journal;
    int stackAfter;  // -1: the scene has no stack
    int childrenAdded;
};

class PageFailures : public PageStackTest, public testing::WithParamInterface<FailureCase> {
protected:
    // Returns the node that pages hang from, so that the test can count its children before and
    // after the operation.
    engine::Node* setUp(Situation situation) {
        switch (situation) {
            case Situation::NoCanvas: {
                push("ui/PageX", "X");
                // The rename follows the push, which itself needs the "Canvas". One page is thus
                // on the stack when the lookup by that name fails.
                canvas().setName("Hud");
                return scene().findRoot("Hud");
            }
            case Situation::Unrecorded:
                engine().scenes().loadSceneAsync("UiTestOther", engine::LoadSceneMode::Single);
                frames(1);
                return &canvas();
            case Situation::EmptyStack: return &canvas();
            // The page still calls itself "X" while its node is "Moved", so a search by page name
            // succeeds and one by node name does not.
            case Situation::NodeRenamed: push("ui/PageX", "X").node().setName("Moved"); return &canvas();
        }
        return nullptr;
    }
    void run(Op op) {
        switch (op) {
            case Op::Push: manager().PushPage("ui/PageY"); break;
            case Op::PopTop: manager().PopPage(); break;
            case Op::PopNamed: manager().PopPage("X"); break;
            case Op::Refresh: manager().RefreshPageByName("X", 9); break;
        }
    }
};

// The listener would hear a push of "Y" or a pop of "X"; no row expects a line from it, so a
// failed operation announces nothing. It is made after setUp, because a Single load replaces the
// scene.
TEST_P(PageFailures, LogWhatTheTableSaysAndChangeNothingElse) {
    const FailureCase& c = GetParam();
    engine::Node* pageRoot = setUp(c.situation);
    ASSERT_NE(pageRoot, nullptr);
    listener({{Kind::PushPage, "Y"}, {Kind::PopPage, "X"}});
    const std::size_t children = pageRoot->childCount();
    log.clear();
    journal().clear();

    run(c.op);

    EXPECT_EQ(errors(), c.errors);
    EXPECT_EQ(journal(), c.journal);
    auto it = manager().scenePageInfo.find(scene().name());
    // -1 stands for no record at all, which differs from 0, a recorded scene with an empty stack.
    EXPECT_EQ(it == manager().scenePageInfo.end() ? -1 : static_cast<int>(it->second.size()), c.stackAfter);
    EXPECT_EQ(static_cast<int>(pageRoot->childCount() - children), c.childrenAdded);
    // A node marked for destruction is still counted as a child until the frame ends, so the count
    // alone would miss a page that was wrongly popped.
    for (engine::Node* child : pageRoot->children()) EXPECT_FALSE(child->isDestroying()) << child->name();
}

const std::string kNoCanvas = "that scene don't have canvas";
const std::string kNoPage = "can't find the uipage by the name";

// Refresh works without a Canvas and with a renamed node, since it goes through the stack and not
// the node tree. The pops need the node too: with it renamed, a pop by name logs an error, a pop
// of the top logs nothing, and in both rows the page stays on the stack.
INSTANTIATE_TEST_SUITE_P(
    Table, PageFailures,
    testing::Values(
        FailureCase{"NoCanvasPush", Situation::NoCanvas, Op::Push, {kNoCanvas}, {}, 1, 0},
        FailureCase{"NoCanvasPopTop", Situation::NoCanvas, Op::PopTop, {kNoCanvas}, {}, 1, 0},
        FailureCase{"NoCanvasPopNamed", Situation::NoCanvas, Op::PopNamed, {kNoCanvas}, {}, 1, 0},
        FailureCase{"NoCanvasRefresh", Situation::NoCanvas, Op::Refresh, {}, {"X refresh 9"}, 1, 0},
        FailureCase{"UnrecordedPush",
                    Situation::Unrecorded,
                    Op::Push,
                    {"can't find scene page info"},
                    {"Y create", "Y enable", "Y data none"},
                    -1,
                    1},
        FailureCase{
            "UnrecordedPopTop", Situation::Unrecorded, Op::PopTop, {"can't find scene page info poppage"}, {}, -1, 0},
        FailureCase{"UnrecordedPopNamed", Situation::Unrecorded, Op::PopNamed, {kNoPage}, {}, -1, 0},
        FailureCase{"UnrecordedRefresh", Situation::Unrecorded, Op::Refresh, {kNoPage}, {}, -1, 0},
        FailureCase{"EmptyStackPopTop", Situation::EmptyStack, Op::PopTop, {}, {}, 0, 0},
        FailureCase{"EmptyStackPopNamed", Situation::EmptyStack, Op::PopNamed, {kNoPage}, {}, 0, 0},
        FailureCase{"EmptyStackRefresh", Situation::EmptyStack, Op::Refresh, {kNoPage}, {}, 0, 0},
        FailureCase{"NodeRenamedPopTop", Situation::NodeRenamed, Op::PopTop, {}, {}, 1, 0},
        FailureCase{"NodeRenamedPopNamed", Situation::NodeRenamed, Op::PopNamed, {"poppage can't find X"}, {}, 1, 0},
        FailureCase{"NodeRenamedRefresh", Situation::NodeRenamed, Op::Refresh, {}, {"X refresh 9"}, 1, 0}),
    [](const auto& param) { return std::string(param.param.what); });

struct TemplateCase {
    const char* path;
    std::string error;
};

class BadPageTemplates : public PageStackTest, public testing::WithParamInterface<TemplateCase> {};

// A bad template must be refused before anything is built from it, so the journal, the children
// and the stack all stay as they were.
TEST_P(BadPageTemplates, GiveOneLineAndCreateNothing) {
    listener({{Kind::PushPage, "Inner"}});
    const std::size_t children = canvas().childCount();
    journal().clear();

    manager().PushPage(GetParam().path, 1);

    EXPECT_THAT(errors(), ElementsAre(GetParam().error));
    EXPECT_THAT(journal(), IsEmpty());  // not even the page inside the template was created
    EXPECT_EQ(canvas().childCount(), children);
    EXPECT_TRUE(stack().empty());
}

// GoogleTest takes only letters, digits and underscores in case names, so a path with a slash
// cannot serve as one directly.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPageTemplates,
    testing::Values(TemplateCase{"ui/NotAPage", "ui/NotAPage: the template's root node carries no page component"},
                    TemplateCase{"ui/Missing", "ui/Missing: resource not found"},
                    TemplateCase{"ui/Broken", "ui/Broken: malformed JSON"}),
    [](const auto& c) { return caseName(c.param.path); });

TEST_F(PageStackTest, PopRemovesTheTopPageWhateverItsNameAndAnnouncesOnlyThatName) {
    UiTestPage& x = push("ui/PageX", "x");
    UiTestPage& y = push("ui/PageY", "y");
    listener({{Kind::PopPage, "X"}, {Kind::PopPage, "Y"}});
    journal().clear();

    manager().PopPage();

    // There is no "y destroy" yet: the pop has only marked the node, and the work of destruction
    // waits for the end of the frame.
    EXPECT_THAT(journal(), ElementsAre("L PopPage Y"));
    EXPECT_THAT(stackLabels(), ElementsAre("x"));
    EXPECT_TRUE(y.node().isDestroying());
    EXPECT_FALSE(x.node().isDestroying());
    frames(1);
    EXPECT_EQ(canvas().findChild("Y"), nullptr);
    EXPECT_NE(canvas().findChild("X"), nullptr);
}

// No frame runs between push and pop, so the page's first frame finds it already marked: it is
// destroyed without a "start" line.
TEST_F(PageStackTest, APagePushedAndPoppedBetweenTwoFramesNeverStarts) {
    push("ui/PageX", "x");
    manager().PopPage();
    journal().clear();
    frames(1);
    EXPECT_THAT(journal(), ElementsAre("x destroy"));
    EXPECT_EQ(canvas().findChild("X"), nullptr);
}

TEST_F(PageStackTest, PageHearsItsOwnPopWhileItsNodeStillExists) {
    UiTestPage& x = push("ui/PageX", "x");
    manager().RegisterUIMessage("X", Kind::PopPage, x);
    // Lets the page start now, so that "x start" falls before the journal is cleared.
    frames(1);
    std::vector<std::string> seen;
    // Records the state during the notification: the node is still under the Canvas but already
    // marked, and the page has left the stack.
    x.onMessage = [&](UiTestPage& self, UIMEssageType, const std::string&) {
        seen = {canvas().findChild("X") == &self.node() ? "node there" : "node missing",
                self.node().isDestroying() ? "destroying" : "kept", stack().empty() ? "off the stack" : "on the stack"};
    };
    // Its destruction work runs after the notification, at the end of the frame.
    x.whenDestroyed = [&] { manager().UnRegisterUIMessage("X", Kind::PopPage, x); };
    journal().clear();

    manager().PopPage();
    EXPECT_THAT(seen, ElementsAre("node there", "destroying", "off the stack"));
    frames(1);

    EXPECT_THAT(journal(), ElementsAre("x PopPage X", "x destroy"));
    EXPECT_THAT(errors(), IsEmpty());
    EXPECT_TRUE(manager().popPageMessage.at("X").empty());
}

TEST_F(PageStackTest, TwoPagesOfOneNameAreEachPoppedWithTheirOwnNode) {
    UiTestPage& lower = push("ui/PageX", "lower");
    UiTestPage& upper = push("ui/PageX", "upper");
    // The references to the pages dangle once their nodes are destroyed; a weak reference turns
    // false instead and can still be tested.
    const engine::WeakRef<engine::Node> lowerNode(&lower.node());
    const engine::WeakRef<engine::Node> upperNode(&upper.node());
    frames(1);
    journal().clear();

    // By name, the lower page is found.
    EXPECT_EQ(manager().GetUIPageByName("UiTestMatch", "X"), &lower);
    // A name is searched from the bottom of the stack, so with {lower, upper} both called "X" the
    // refresh reaches lower.
    manager().RefreshPageByName("X", 1);
    EXPECT_THAT(journal(), ElementsAre("lower refresh 1"));

    // The top goes with its own node, though the older node comes first among the children.
    manager().PopPage();
    frames(1);
    EXPECT_FALSE(upperNode);
    ASSERT_TRUE(lowerNode);
    EXPECT_THAT(stackLabels(), ElementsAre("lower"));
    manager().RefreshPageByName("X", 2);

    // The stack is now {lower, again}. PopPage("X") takes lower from beneath the top, where
    // PopPage() would have taken again.
    push("ui/PageX", "again");
    manager().PopPage("X");
    frames(1);
    EXPECT_FALSE(lowerNode);
    EXPECT_THAT(stackLabels(), ElementsAre("again"));
    manager().RefreshPageByName("X", 3);

    // In the frame after the last push, "again start" comes before "lower destroy", since
    // destruction is done at the end of a frame.
    EXPECT_THAT(journal(), ElementsAre("lower refresh 1", "upper destroy", "lower refresh 2", "X create", "X enable",
                                       "X data none", "again start", "lower destroy", "again refresh 3"));
    EXPECT_THAT(errors(), IsEmpty());
}

// The stack is {lower, upper}, both named "X", and lower's node is destroyed without a pop. Its
// entry stays on the stack as an empty reference.
TEST_F(PageStackTest, PageWhoseNodeWasDestroyedBesideTheManagerIsNeverCalledAgain) {
    UiTestPage& lower = push("ui/PageX", "lower");
    push("ui/PageX", "upper");
    engine().destroy(lower.node());
    frames(1);
    journal().clear();

    manager().RefreshPageByName("X", 1);
    manager().PopPage("X");
    EXPECT_EQ(manager().GetUIPageByName("UiTestMatch", "X"), nullptr);
    // The top page is alive and still pops as usual.
    manager().PopPage();

    // The refresh and the pop by name log one line each; GetUIPageByName returns null without
    // logging.
    EXPECT_THAT(errors(), ElementsAre(kNoPage, kNoPage));
    EXPECT_THAT(stackLabels(), ElementsAre("(gone)"));
    frames(1);
    // The line for lower was written in the earlier frame and cleared, so only upper's destruction
    // remains.
    EXPECT_THAT(journal(), ElementsAre("upper destroy"));
}

// Covers both ways to find nothing: a scene without a record, and a recorded scene whose stack has
// no page of that name. Both give null.
TEST_F(PageStackTest, LookupOfAScenePageNeverRecordedFindsNothing) {
    push("ui/PageX", "x");
    EXPECT_EQ(manager().GetUIPageByName("UiTestOther", "X"), nullptr);
    EXPECT_EQ(manager().GetUIPageByName("UiTestMatch", "Y"), nullptr);
}

}  // namespace
