/*
 * Checks how a canvas turns a screen size into a scale and how layoutCanvas turns anchors, offsets
 * and node transforms into screen rectangles. The scale cases use a bare Canvas without an engine.
 * The layout tests build a small tree under one canvas node, lay it out for a given screen and
 * look rectangles up by node. Coordinates start at the bottom left, so an anchor of y = 1 is the
 * top edge.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Layout.h"
#include "support/EngineFixture.h"

namespace {

struct ScaleCase {
    glm::vec2 screen;
    float match;
    float scale;
};

class CanvasScale : public ::testing::TestWithParam<ScaleCase> {};

// A match of 0 takes the width ratio and 1 the height ratio. For 720 x 1280 these are 720 / 1280 =
// 0.5625 and 1280 / 720 = 1.77778.
TEST_P(CanvasScale, MatchesWidthOrHeightOnALogScale) {
    engine::Canvas canvas;
    canvas.referenceResolution = {1280, 720};
    canvas.matchWidthOrHeight = GetParam().match;
    EXPECT_NEAR(canvas.scaleFactor(GetParam().screen), GetParam().scale, 1e-4f);
}

// 1920 x 720 gives 1.5 because match 0 ignores the height, whose ratio is 1. The 0 x 0 screen must
// give 1, as the logarithm of a zero ratio has no finite value.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScaleCase{{1280, 720}, 0.5f, 1.0f}, ScaleCase{{2560, 1440}, 0.5f, 2.0f},
                                           ScaleCase{{720, 1280}, 0.0f, 0.5625f},
                                           ScaleCase{{720, 1280}, 1.0f, 1.77778f},
                                           // Portrait phone, half and half: the two ratios' geometric mean.
                                           ScaleCase{{720, 1280}, 0.5f, 1.0f}, ScaleCase{{1920, 720}, 0.0f, 1.5f},
                                           ScaleCase{{0, 0}, 0.5f, 1.0f}),
                         [](const auto& c) {
                             // 720 x 1280 occurs with three weights, so the weight has to be in
                             // the name to keep it unique. It is written as a percentage because a
                             // test name may not contain a dot.
                             return std::to_string(static_cast<int>(c.param.screen.x)) + "x" +
                                    std::to_string(static_cast<int>(c.param.screen.y)) + "Matching" +
                                    std::to_string(static_cast<int>(c.param.match * 100)) + "PercentHeight";
                         });

// Where both anchors coincide, size is the widget's own size; where they differ, it is added to
// the distance between them, so a negative value leaves a margin.
engine::Image& widget(engine::Node& n, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 pos,
                      glm::vec2 size) {
    auto& w = n.addComponent<engine::Image>();
    w.anchorMin = anchorMin;
    w.anchorMax = anchorMax;
    w.pivot = pivot;
    w.anchoredPosition = pos;
    w.sizeDelta = size;
    return w;
}

// A missing node records a failure but does not stop the test; the caller goes on with a default
// rectangle.
engine::Rect rectOf(const std::vector<engine::LaidOutNode>& nodes, const engine::Node& n) {
    for (const auto& l : nodes)
        if (l.node == &n) return l.rect;
    ADD_FAILURE() << n.name() << " not laid out";
    return {};
}

void expectRect(const engine::Rect& r, glm::vec2 min, glm::vec2 size) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f);
    EXPECT_NEAR(r.min.y, min.y, 1e-3f);
    EXPECT_NEAR(r.size.x, size.x, 1e-3f);
    EXPECT_NEAR(r.size.y, size.y, 1e-3f);
}

class LayoutTest : public EngineFixture {
protected:
    // The canvas keeps its default settings, under which the tests expect scale 1 at 1280 x 720
    // and 2 at 2560 x 1440.
    LayoutTest() : canvasNode_(root("Canvas")) { canvas_ = &canvasNode_.addComponent<engine::Canvas>(); }
    engine::Node& canvasNode_;
    engine::Canvas* canvas_;
};

TEST_F(LayoutTest, AnchorsOffsetsAndPivotsPlaceWidgetsAgainstTheScaledScreen) {
    engine::Node& corner = canvasNode_.createChild("corner");
    // The pivot is the top right corner, so that corner lands at (1280 - 20, 720 - 10) = (1260,
    // 710) and the minimum at (1160, 660).
    widget(corner, {1, 1}, {1, 1}, {1, 1}, {-20, -10}, {100, 50});
    engine::Node& bar = canvasNode_.createChild("bar");
    // The width is 1280 - 40 = 1240, centred on 640, which leaves 20 on either side.
    widget(bar, {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-40, 80});  // stretched across the bottom
    engine::Node& group = canvasNode_.createChild("group");      // no widget: the whole screen
    engine::Node& inGroup = group.createChild("centred");
    widget(inGroup, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});

    const auto at1x = engine::layoutCanvas(*canvas_, {1280, 720});
    expectRect(rectOf(at1x, corner), {1160, 660}, {100, 50});
    expectRect(rectOf(at1x, bar), {20, 30}, {1240, 80});
    expectRect(rectOf(at1x, inGroup), {540, 310}, {200, 100});

    // Offsets and sizes are scaled along with the screen: the corner's left edge is 2560 - 40 -
    // 200 = 2320.
    const auto at2x = engine::layoutCanvas(*canvas_, {2560, 1440});
    expectRect(rectOf(at2x, corner), {2320, 1320}, {200, 100});
    expectRect(rectOf(at2x, bar), {40, 60}, {2480, 160});
}

TEST_F(LayoutTest, NodeScaleGrowsASubtreeAboutItsPivotAndPositionMovesIt) {
    engine::Node& panel = canvasNode_.createChild("panel");
    widget(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    engine::Node& child = panel.createChild("child");
    widget(child, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
    // Unscaled, the child reaches from (690, 410) to (740, 460). Scaling about the panel's pivot
    // (640, 360) moves its near corner to 640 + 50 * 2 = 740 and 360 + 50 * 0.5 = 385.
    panel.setLocalScale({2, 0.5f, 1});
    const auto laid = engine::layoutCanvas(*canvas_, {1280, 720});
    expectRect(rectOf(laid, panel), {440, 310}, {400, 100});
    expectRect(rectOf(laid, child), {740, 385}, {100, 25});

    // The scale goes back to 1 first, so the move from (540, 260) to (570, 240) comes from the
    // position alone.
    panel.setLocalScale({1, 1, 1});
    panel.setLocalPosition({30, -20, 0});
    expectRect(rectOf(engine::layoutCanvas(*canvas_, {1280, 720}), panel), {570, 240}, {200, 200});
}

TEST_F(LayoutTest, InactiveNodesAreLeftOutWithTheirChildren) {
    engine::Node& hidden = canvasNode_.createChild("hidden");
    hidden.createChild("inside");
    hidden.setActive(false);
    const auto laid = engine::layoutCanvas(*canvas_, {1280, 720});
    for (const auto& l : laid) EXPECT_NE(l.node->name(), "inside");
    // The one entry left is the canvas node itself.
    EXPECT_EQ(laid.size(), 1u);
}

}  // namespace
