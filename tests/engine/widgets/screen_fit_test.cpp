/*
 * Checks the canvas modes that fit or cover a screen, the fallback for an unknown mode name, and
 * the separate reference for upright screens. Both modes compare the screen's width and height
 * ratios to the reference: "expand" takes the smaller, "shrink" the larger. The mode is a plain
 * string that tests change between calls, and the next scale or layout follows it. The fixture
 * carries the scale through layoutCanvas to a menu as large as the reference, where a wrong choice
 * shows as overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Layout.h"
#include "support/EngineFixture.h"

namespace {

struct Screen {
    glm::vec2 size;
    float expand;  // the largest scale at which 1280 x 720 still fits
    float shrink;  // the smallest scale at which 1280 x 720 covers the screen
};

class ScreenMatchModes : public ::testing::TestWithParam<Screen> {};

// For 800 x 800 the ratios are 800 / 1280 = 0.625 and 800 / 720 = 1.11111, the expand and shrink
// values in turn.
TEST_P(ScreenMatchModes, ExpandFitsTheReferenceRectangleAndShrinkCoversTheScreen) {
    const Screen s = GetParam();
    engine::Canvas canvas;
    canvas.referenceResolution = {1280, 720};
    canvas.screenMatchMode = "expand";
    const float expand = canvas.scaleFactor(s.size);
    EXPECT_NEAR(expand, s.expand, 1e-4f);
    // The side with the smaller ratio touches the screen edge exactly, as in 1280 * 0.5625 = 720,
    // so rounding needs the small allowance.
    EXPECT_LE(1280 * expand, s.size.x + 1e-3f);
    EXPECT_LE(720 * expand, s.size.y + 1e-3f);
    canvas.screenMatchMode = "shrink";
    EXPECT_NEAR(canvas.scaleFactor(s.size), s.shrink, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenMatchModes,
                         ::testing::Values(Screen{{1280, 720}, 1.0f, 1.0f}, Screen{{1920, 1080}, 1.5f, 1.5f},
                                           // A portrait phone: the width decides, the height has room to spare.
                                           Screen{{720, 1280}, 0.5625f, 1.77778f},
                                           // An ultra-wide window: the height decides.
                                           Screen{{2560, 1080}, 1.5f, 2.0f}, Screen{{800, 800}, 0.625f, 1.11111f}),
                         [](const auto& s) {
                             // The size alone makes a unique test name, as no two cases share one.
                             return std::to_string(static_cast<int>(s.param.size.x)) + "x" +
                                    std::to_string(static_cast<int>(s.param.size.y));
                         });

class ScreenFitLayout : public EngineFixture {
protected:
    ScreenFitLayout() : canvasNode_(root("Canvas")) {
        canvas_ = &canvasNode_.addComponent<engine::Canvas>();
        canvas_->screenMatchMode = "expand";
        engine::Node& panel = canvasNode_.createChild("menu");
        panel_ = &panel.addComponent<engine::Image>();
        // Equal to the 1280 x 720 reference, so the menu's width on screen is 1280 times the
        // scale.
        panel_->sizeDelta = {1280, 720};
    }
    // Lays the canvas out afresh on each call, so a mode changed between two calls takes effect. A
    // menu that is not laid out gives a default rectangle and no failure of its own.
    engine::Rect panelRect(glm::vec2 screen) const {
        for (const auto& l : engine::layoutCanvas(*canvas_, screen))
            if (l.node == &panel_->node()) return l.rect;
        return {};
    }
    engine::Node& canvasNode_;
    engine::Canvas* canvas_;
    engine::Image* panel_;
};

TEST_F(ScreenFitLayout, AFullSizeMenuStaysOnAPortraitScreenWhereTheBlendWouldOverflow) {
    const glm::vec2 portrait(720, 1280);
    // Scale 0.5625 makes the menu 720 x 405: it fills the width and is centred in the height.
    const engine::Rect fitted = panelRect(portrait);
    EXPECT_GE(fitted.min.x, -1e-3f);
    EXPECT_LE(fitted.max().x, portrait.x + 1e-3f);
    EXPECT_NEAR(fitted.center().y, 640.0f, 1e-3f);

    // The blend's scale of 1 leaves the menu 1280 wide on a screen of 720.
    canvas_->screenMatchMode = "matchWidthOrHeight";
    canvas_->matchWidthOrHeight = 0.5f;
    EXPECT_GT(panelRect(portrait).size.x, portrait.x) << "the blend keeps scale 1 there: the reason for expand";
}

TEST_F(ScreenFitLayout, AnUnknownModeIsReportedAndBlends) {
    engine::LogCapture log;
    engine::Node& other = root("Other");
    // The canvas is added and given its mode while the node is inactive, so the bad name is
    // already in place when activation comes and is reported once.
    other.setActive(false);
    auto& canvas = other.addComponent<engine::Canvas>();
    canvas.screenMatchMode = "stretch";
    other.setActive(true);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("'Other'"), std::string::npos) << log.errors()[0];
    EXPECT_NE(log.errors()[0].find("stretch"), std::string::npos) << log.errors()[0];
    // The default blend is expected here: the ratios 0.5625 and 1.77778 weighted equally give 1.
    EXPECT_NEAR(canvas.scaleFactor({720, 1280}), 1.0f, 1e-4f);
}

TEST(PortraitLayout, AScreenTallerThanWideUsesThePortraitReferenceWhenThereIsOne) {
    struct Case {
        glm::vec2 screen;
        float scale;
    };
    engine::Canvas canvas;
    canvas.referenceResolution = {1280, 720};
    canvas.portraitResolution = {720, 1280};
    // With expand, 1080 x 2340 against 720 x 1280 has the ratios 1.5 and about 1.83, and the
    // smaller one wins.
    canvas.screenMatchMode = "expand";
    // A phone held upright lays out over its height at the scale of its width; landscape and
    // square screens keep the landscape reference.
    for (const Case& c : {Case{{720, 1280}, 1.0f}, Case{{1080, 2340}, 1.5f}, Case{{1280, 720}, 1.0f},
                          Case{{800, 800}, 0.625f}, Case{{1920, 1080}, 1.5f}})
        EXPECT_NEAR(canvas.scaleFactor(c.screen), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
    // A zero size means that there is no portrait reference, so the scale is 720 / 1280 = 0.5625
    // again.
    canvas.portraitResolution = {0, 0};
    EXPECT_NEAR(canvas.scaleFactor({720, 1280}), 0.5625f, 1e-4f) << "without one, the landscape layout is fitted";
}

}  // namespace
