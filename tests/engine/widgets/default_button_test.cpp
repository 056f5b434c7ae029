/*
 * Sends confirms and direct clicks to the UI and checks which buttons respond. Buttons made by the
 * fixture push their name into clicked_, so a test compares that list with the names it expects
 * and clears it between steps. A confirm first concerns a focused text field; with no focus it
 * goes to a default button on the topmost canvas that has a usable one. The last test follows a
 * click from a button to an operation looked up by its name on another node.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/UiInput.h"
#include "support/EngineFixture.h"

namespace {

// A behaviour whose operation a button can name in a template.
class ClickCounter : public engine::Component {
public:
    int presses = 0;
    void press() { ++presses; }
};
// Makes press reachable by the string "press", which the last test stores in clickOperation.
BUMPER_CLICK_OPERATION(ClickCounter, press)

class DefaultButtonTest : public EngineFixture {
protected:
    DefaultButtonTest() {
        ui().reset();
        ui().setScreenSize({1280, 720});
    }
    // Runs before clicked_ and the base fixture are destroyed, so the UI input is reset while the
    // handlers' target still exists.
    ~DefaultButtonTest() override { ui().reset(); }

    engine::Node& canvas(const std::string& name, int sortingOrder = 0) {
        engine::Node& n = root(name);
        n.addComponent<engine::Canvas>().sortingOrder = sortingOrder;
        return n;
    }
    engine::Button& button(engine::Node& parent, const std::string& name, bool isDefault = true) {
        engine::Node& n = parent.createChild(name);
        n.addComponent<engine::Image>();
        auto& b = n.addComponent<engine::Button>();
        b.defaultButton = isDefault;
        // name is captured by copy because the handler outlives this call and the parameter is a
        // reference; this is captured to reach clicked_.
        b.onClick.connect([this, name] { clicked_.push_back(name); });
        return b;
    }
    static engine::UiInput& ui() { return engine::Engine::current().ui(); }

    std::vector<std::string> clicked_;
};

TEST_F(DefaultButtonTest, EnterClicksTheTopmostLiveDefaultButton) {
    engine::Node& menu = canvas("Menu");
    engine::Button& start = button(menu, "start");
    button(menu, "plain", false);
    ui().confirm();
    EXPECT_EQ(clicked_, std::vector<std::string>{"start"});

    clicked_.clear();
    engine::Node& page = canvas("Page", 1);
    engine::Button& next = button(page, "continue");
    ui().confirm();
    EXPECT_EQ(clicked_, std::vector<std::string>{"continue"}) << "the page over the menu has it";

    struct Case {
        const char* name;
        std::function<void(bool)> set;  // true: out of play
    };
    // The lambdas hold next and page by reference, so the table must stay within this test.
    const Case cases[] = {
        {"hidden node", [&](bool out) { next.node().setActive(!out); }},
        {"not interactable", [&](bool out) { next.interactable = !out; }},
        {"disabled button", [&](bool out) { next.setEnabled(!out); }},
        {"canvas gone", [&](bool out) { page.setActive(!out); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicked_.clear();
        c.set(true);
        ui().confirm();
        EXPECT_EQ(clicked_, std::vector<std::string>{"start"});
        // Puts "continue" back in play. Left out, the next case would see "start" clicked because
        // of this case and prove nothing about its own change.
        c.set(false);
    }
    clicked_.clear();
    // "plain" is still active on the menu, so the empty list also shows that an ordinary button is
    // no fallback.
    page.setActive(false);
    start.node().setActive(false);
    ui().confirm();
    EXPECT_TRUE(clicked_.empty()) << "no default button: nothing";
}

// Three confirms in a row do three different things: the first leaves the composing field focused,
// the second takes the focus away, and the third, with no field left to take it, clicks "start".
TEST_F(DefaultButtonTest, EnterInATextFieldOnlyEndsTheEditing) {
    engine::Node& menu = canvas("Menu");
    button(menu, "start");
    auto& field = menu.createChild("name").addComponent<engine::InputField>();
    ui().setFocus(&field);
    field.setComposition("ni");
    ui().confirm();
    EXPECT_EQ(ui().focused(), &field) << "the input method's Enter picks a candidate";
    field.setComposition("");
    ui().confirm();
    EXPECT_EQ(ui().focused(), nullptr);
    EXPECT_TRUE(clicked_.empty());
    ui().confirm();
    EXPECT_EQ(clicked_, std::vector<std::string>{"start"});
}

TEST_F(DefaultButtonTest, AClickCallsTheOperationNamedByTheButton) {
    engine::Node& menu = canvas("Menu");
    engine::Button& b = button(menu, "music", false);
    engine::Node& target = b.node().createChild("player");
    auto& counter = target.addComponent<ClickCounter>();
    b.clickTarget = engine::WeakRef<engine::Node>(&target);
    b.clickOperation = "press";
    b.click();
    b.click();
    EXPECT_EQ(counter.presses, 2);
    EXPECT_EQ(clicked_.size(), 2u) << "code handlers still run";

    // Capturing starts after the two good clicks, so the count below covers the misspelt name
    // alone.
    engine::LogCapture log;
    b.clickOperation = "pres";
    b.click();
    b.click();
    // Stops the test when nothing was logged, since the next line reads element 0.
    ASSERT_EQ(log.errors().size(), 1u) << "reported once";
    EXPECT_NE(log.errors()[0].find("'pres'"), std::string::npos) << log.errors()[0];
    EXPECT_EQ(counter.presses, 2);
}

}  // namespace
