/*
 * Tests the info page and the confirm page together with the UIManager that stacks them, mostly
 * through the text they log. OK on the info page pushes a confirm page, and the confirm page's
 * buttons refresh the info page or pop the top of the stack. The info page also listens for the
 * confirm page being pushed and popped, so the order of the log lines shows the order of the
 * calls. The fixture empties the log after loading its scene, so a test sees only its own lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/widgets/Button.h"
#include "pages/ShowInfoPage.h"
#include "pages/SurePage.h"
#include "support/EngineFixture.h"
#include "ui/UIManager.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Runs a piece of test code once, inside a frame tick, as a button handler would.
class DuringFrame : public engine::Component {
public:
    std::function<void()> work;
    void onUpdate(float) override {
        // The work is taken out before it is called, so later updates find nothing to run.
        if (auto w = std::exchange(work, nullptr)) w();
    }
};

// The info and confirm pages on a recorded scene whose "Canvas" carries no page of its own.
class SamplePagesTest : public EngineFixture {
protected:
    SamplePagesTest() {
        manager().ReplaceScene("PagesTestScene");
        frames(1);
        log.clear();
    }
    // Shuts the engine down in the destructor's body, while the log member still exists.
    ~SamplePagesTest() override { shutdownEngine(); }

    UIManager& manager() { return UIManager::Instance(); }
    engine::Node& canvas() { return *scene().findRoot("Canvas"); }
    template <class Page>
    std::vector<Page*> pages() {
        // Keeps the order of the stack, bottom first, and skips pages of other types.
        std::vector<Page*> out;
        for (const auto& entry : manager().scenePageInfo.at("PagesTestScene"))
            if (auto* page = dynamic_cast<Page*>(entry.page.get())) out.push_back(page);
        return out;
    }
    ShowInfoPage& info() { return *pages<ShowInfoPage>().at(0); }
    // back() needs a confirm page on the stack; call this only after one was pushed.
    SurePage& topSure() { return *pages<SurePage>().back(); }
    void runDuringFrame(std::function<void()> work) {
        root("Driver").addComponent<DuringFrame>().work = std::move(work);
        // The first update runs the work, and the further frame lets its effects settle before the
        // test looks.
        frames(2);
    }

    engine::LogCapture log;
};

TEST_F(SamplePagesTest, FullPassOfTheInfoAndConfirmPages) {
    manager().PushPage("Prefab/ShowInfoPage", std::string("hi"));
    // Awake, OnEnable and the data arrive inside PushPage, before any frame; Start follows on the
    // next frame.
    EXPECT_THAT(log.errors(), ElementsAre("Awake ", "OnEnable ", "OnReceiveData is hi"));
    frames(1);

    info().okBtn->click();
    frames(1);
    topSure().dosomething->click();
    topSure().closBtn->click();
    frames(1);
    EXPECT_TRUE(pages<SurePage>().empty());
    info().closeBtn->click();
    frames(1);

    EXPECT_THAT(log.errors(),
                ElementsAre("Awake ", "OnEnable ", "OnReceiveData is hi", "Start ", "Message type is PushPage SurePage",
                            "oxu the page ShowInfoPage Refresh.", "Message type is PopPage SurePage"));
    EXPECT_THAT(log.infos(), IsEmpty());
    EXPECT_EQ(canvas().childCount(), 0u);
    EXPECT_TRUE(manager().scenePageInfo.at("PagesTestScene").empty());
    // The info page left nothing behind in the registries.
    EXPECT_TRUE(manager().pushPageMessage.at("SurePage").empty());
    EXPECT_TRUE(manager().popPageMessage.at("SurePage").empty());
}

TEST_F(SamplePagesTest, OkTwiceStacksTwoConfirmPagesAndCloseOnTheInfoPageTakesTheTopOne) {
    manager().PushPage("Prefab/ShowInfoPage");
    frames(1);
    info().okBtn->click();
    info().okBtn->click();
    frames(1);
    const engine::WeakRef<SurePage> lower(pages<SurePage>().at(0));
    log.clear();

    // Close pops the top of the stack and not the page it belongs to: info, confirm, confirm
    // becomes info, confirm.
    info().closeBtn->click();
    frames(1);

    EXPECT_THAT(log.errors(), ElementsAre("Message type is PopPage SurePage"));
    ASSERT_EQ(pages<SurePage>().size(), 1u);
    EXPECT_EQ(pages<SurePage>()[0], lower.get());
    EXPECT_EQ(pages<ShowInfoPage>().size(), 1u);
    // The older confirm page still answers its own buttons.
    lower->closBtn->click();
    EXPECT_THAT(log.errors(), ElementsAre("Message type is PopPage SurePage", "Message type is PopPage SurePage"));
}

TEST_F(SamplePagesTest, PushingOkTwiceAnnouncesEachConfirmPage) {
    manager().PushPage("Prefab/ShowInfoPage");
    // The info page registers for the confirm page's messages on its first frame, so without this
    // frame the clicks below would not be announced.
    frames(1);
    log.clear();

    info().okBtn->click();
    info().okBtn->click();

    EXPECT_THAT(log.errors(), ElementsAre("Message type is PushPage SurePage", "Message type is PushPage SurePage"));
}

TEST_F(SamplePagesTest, DoSomethingWithoutTheInfoPageOnTheStackOnlyLogs) {
    // Made directly under the canvas and not through the manager, so the page exists in the scene
    // but has no entry on the stack, where the lookup by name searches.
    engine::Node& standing = *engine().assets().instantiate("Prefab/ShowInfoPage", &canvas());
    manager().PushPage("Prefab/SurePage");
    frames(1);
    log.clear();

    topSure().dosomething->click();

    EXPECT_THAT(log.errors(), ElementsAre("can't find the uipage by the name"));
    EXPECT_FALSE(standing.isDestroying());
}

TEST_F(SamplePagesTest, InfoPageGoneBeforeItsFirstFrameUnregistersWhatItNeverRegistered) {
    // Push and pop fall in one tick, so the page gets Awake and OnEnable but no Start, where it
    // would have registered. Its cleanup still runs, and each of the two registries logs that it
    // has no entry for "SurePage".
    runDuringFrame([this] {
        manager().PushPage("Prefab/ShowInfoPage");
        manager().PopPage();
    });

    EXPECT_THAT(log.errors(), ElementsAre("Awake ", "OnEnable ", "the PushPage don;t have SurePageregistered",
                                          "the PopPage don;t have SurePageregistered"));
    EXPECT_EQ(canvas().childCount(), 0u);
}

}  // namespace
