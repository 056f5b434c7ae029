/*
 * Feeds pointer and text events to the UI input and checks what reaches a button and a text field
 * on one canvas. A press picks the widget under it, and the release decides whether that becomes a
 * click; a press on the field gives it the focus. Typed text goes to the focused field, and text
 * still being composed is kept apart until it is committed. The last test enters one step earlier,
 * through the engine's input feed, where one press serves both widgets and gestures.
 */
#include <gtest/gtest.h>

#include "engine/input/Gestures.h"
#include "engine/input/InputRecording.h"
#include "engine/run/Engine.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/UiInput.h"
#include "support/EngineFixture.h"

namespace {

// A 1280 x 720 canvas with a button in the middle (540..740 x 310..410) and a name field below
// it (490..790 x 150..210).
class UiInputTest : public EngineFixture {
protected:
    UiInputTest() : canvas_(root("Canvas")) {
        canvas_.addComponent<engine::Canvas>();
        engine::Node& b = canvas_.createChild("button");
        place(b.addComponent<engine::Image>(), {200, 100}, {0, 0});
        button_ = &b.addComponent<engine::Button>();
        // The Image and the Button on this node are both widgets with a size and offset of their
        // own, so both get the same rectangle.
        place(*button_, {200, 100}, {0, 0});
        button_->onClick.connect([this] { ++clicks_; });
        engine::Node& f = canvas_.createChild("field");
        field_ = &f.addComponent<engine::InputField>();
        // The offset counts from the screen's middle: 360 - 180 = 180, and half the height of 60
        // on either side gives 150..210.
        place(*field_, {300, 60}, {0, -180});
        field_->characterLimit = 5;
        ui().setScreenSize({1280, 720});
    }

    static void place(engine::Widget& w, glm::vec2 size, glm::vec2 pos) {
        w.sizeDelta = size;
        w.anchoredPosition = pos;
    }
    engine::UiInput& ui() { return engine().ui(); }

    engine::Node& canvas_;
    engine::Button* button_;
    engine::InputField* field_;
    int clicks_ = 0;
};

TEST_F(UiInputTest, APressReleasedOverTheButtonClicksIt) {
    EXPECT_TRUE(ui().pointerDown({640, 360}));
    EXPECT_TRUE(button_->pressed());
    EXPECT_EQ(clicks_, 0) << "a click comes with the release";
    // Released at another point that is still inside the button: a click needs the same widget,
    // not the same position.
    ui().pointerUp({650, 370});
    EXPECT_FALSE(button_->pressed());
    EXPECT_EQ(clicks_, 1);
}

// While the press is held, the pressed look follows the pointer off the button (x = 900 is past
// its edge at 740) and back on. What counts for the click is where the release happens.
TEST_F(UiInputTest, DraggingOffTheButtonCancelsTheClick) {
    ui().pointerDown({640, 360});
    ui().pointerMove({900, 360});
    EXPECT_FALSE(button_->pressed()) << "the face stops looking pressed";
    ui().pointerMove({640, 360});
    EXPECT_TRUE(button_->pressed());
    ui().pointerMove({900, 360});
    ui().pointerUp({900, 360});
    EXPECT_EQ(clicks_, 0);
}

TEST_F(UiInputTest, HiddenDisabledOrCoveredButtonsTakeNoClicks) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"inactive node", [&] { button_->node().setActive(false); }},
        {"not interactable", [&] { button_->interactable = false; }},
        {"covered by a later widget",
         [&] {
             // Created after the button and so drawn over it. At 400 x 400 around the middle it
             // spans 440..840 x 160..560, which hides the button completely.
             engine::Node& cover = canvas_.createChild("cover");
             cover.addComponent<engine::Image>().sizeDelta = {400, 400};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ui().pointerDown({640, 360});
        ui().pointerUp({640, 360});
        EXPECT_EQ(clicks_, 0);
        // Undoes the change whichever case made it, so the next case tests its own alone. In the
        // first two cases there is no cover yet, hence the null check.
        button_->node().setActive(true);
        button_->interactable = true;
        if (engine::Node* cover = canvas_.findChild("cover")) cover->setActive(false);
    }
    // Proves that the cases above were stopped by their changes and not by a press that could
    // never have clicked.
    ui().pointerDown({640, 360});
    ui().pointerUp({640, 360});
    EXPECT_EQ(clicks_, 1) << "back to normal, it clicks";
}

TEST_F(UiInputTest, AWidgetThatTakesNoPointersLetsPressesThrough) {
    engine::Node& label = canvas_.createChild("label");
    auto& image = label.addComponent<engine::Image>();
    image.sizeDelta = {400, 400};
    // Without this the label, being the later widget, would take the press as the cover does in
    // the test above.
    image.raycastTarget = false;
    EXPECT_EQ(ui().hit({640, 360}), &button_->node());
    EXPECT_FALSE(ui().isOverWidget({20, 20}));
}

TEST_F(UiInputTest, TypingGoesToTheFocusedFieldUpToItsLimit) {
    ui().textInput("lost");
    EXPECT_EQ(field_->text(), "") << "nothing has the focus";
    // A press and release inside the field is what gives it the focus.
    ui().pointerDown({640, 180});
    ui().pointerUp({640, 180});
    ASSERT_EQ(ui().focused(), field_);
    EXPECT_TRUE(field_->focused());
    EXPECT_TRUE(field_->caretVisible(engine().time()));
    EXPECT_FALSE(field_->caretVisible(engine().time() + 0.75)) << "the caret blinks";
    // The limit of 5 counts characters, not bytes: 1 here and 4 from the next call fill the field,
    // although that is already 11 bytes of UTF-8. The "cd" after it is dropped.
    ui().textInput("小");
    ui().textInput("红车ab");
    ui().textInput("cd");
    EXPECT_EQ(field_->text(), "小红车ab");
    // Removes one whole character.
    ui().backspace();
    EXPECT_EQ(field_->text(), "小红车a");
    ui().pointerDown({20, 20});  // elsewhere: the field loses the focus
    EXPECT_EQ(ui().focused(), nullptr);
    EXPECT_FALSE(field_->caretVisible(engine().time()));
}

TEST_F(UiInputTest, InputMethodCompositionShowsUntilItIsCommitted) {
    std::vector<std::string> ended;
    field_->onEndEdit.connect([&](const std::string& t) { ended.push_back(t); });
    std::vector<engine::InputField*> focus;
    ui().focusChanged.connect([&](engine::InputField* f) { focus.push_back(f); });
    ui().setFocus(field_);
    ui().textEditing("xiao");
    EXPECT_EQ(field_->composition(), "xiao");
    EXPECT_EQ(field_->text(), "");
    ui().backspace();
    EXPECT_EQ(field_->composition(), "xiao") << "while composing the input method takes the keys";
    // Committing replaces the composition: "xiao" disappears and the chosen character enters the
    // text.
    ui().textInput("小");
    EXPECT_EQ(field_->composition(), "");
    EXPECT_EQ(field_->text(), "小");
    ui().submit();
    EXPECT_EQ(ended, std::vector<std::string>{"小"});
    // Two changes in all, the focus given and then taken by submit; composing and typing cause
    // none.
    EXPECT_EQ(focus, (std::vector<engine::InputField*>{field_, nullptr}));
    // The handler refers to the local vector focus, so it must be gone from the UI input before
    // this test returns.
    ui().focusChanged.disconnectAll();
}

TEST_F(UiInputTest, AFieldThatGoesAwayDropsTheFocus) {
    ui().setFocus(field_);
    engine().destroy(field_->node());
    // From here on field_ points to a destroyed component and must not be used; the checks ask the
    // UI input alone.
    frames(1);
    EXPECT_EQ(ui().focused(), nullptr);
    ui().textInput("x");  // nothing to type into, nothing breaks
}

TEST_F(UiInputTest, APressThroughTheFeedLaysTheCanvasOutOnceForTheWidgetsAndTheGestures) {
    engine::Gestures& gestures = engine().gestures();
    int swipes = 0;
    gestures.swipeStart.connect([&swipes](const engine::Gesture&) { ++swipes; });
    engine::InputFeed& feed = engine().input();
    struct Case {
        const char* name;
        glm::vec2 at;
        bool onWidget;
    };
    for (const Case& c : {Case{"on the button", {640, 360}, true}, Case{"beside it", {100, 600}, false}}) {
        SCOPED_TRACE(c.name);
        swipes = 0;
        // The counter keeps growing, so each case measures the difference. Exactly 1 means that
        // the press and the touch shared a single layout.
        const std::uint64_t before = ui().canvasLayouts();
        // The window's order: the press to the widgets, then the touch to the gestures.
        feed.pointerDown(c.at);
        feed.touchDown(0, c.at);
        EXPECT_EQ(ui().canvasLayouts() - before, 1u);
        feed.touchMove(0, c.at + glm::vec2(50, 0));
        EXPECT_EQ(swipes, c.onWidget ? 0 : 1) << "a touch that begins on a widget is the UI's";
        // Lets go of both the pointer and the touch, so the next case starts with nothing held.
        feed.pointerUp(c.at);
        feed.touchUp(0, c.at);
    }
}

}  // namespace
