// What a player sees of the match scene at the window sizes people play at, measured from the
// game's own layout and camera: every button a finger can hit, every text large enough to read
// and on the screen, a portrait screen used over its height, the player's car and the labels over
// it large enough to see, and the countdown's pictures clear of the car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "car/PlayerCell.h"
#include "engine/render/Camera.h"
#include "engine/run/Engine.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Text.h"
#include "match/GameController.h"
#include "pages/GameOverPage.h"
#include "support/MatchFixture.h"

namespace {

struct Window {
    const char* name;
    glm::vec2 size;
};

const Window kWindows[] = {
    {"1280x720", {1280, 720}},
    {"1920x1080", {1920, 1080}},
    {"a phone held upright, 720x1280", {720, 1280}},
    {"800x600", {800, 600}},
};

// A finger's touch target, and the smallest text a player reads without effort.
constexpr float kSmallestButton = 48.0f;
constexpr float kSmallestText = 14.0f;
// The player's car across and a label's letters high in a 1280 x 720 window; other windows in
// proportion to their shorter side.
constexpr float kSmallestCar = 56.0f;
constexpr float kSmallestLabel = 14.0f;
// A world text's reference pixel, in world units (the renderer's scale for widgets in the world).
constexpr float kWorldUnitsPerPixel = 0.01f;
// The bumper ring, the widest part of a car, and how high the car stands.
constexpr float kCarRadius = 0.55f;
constexpr float kCarHeight = 0.75f;

float shorterSideScale(glm::vec2 screen) { return std::min(screen.x, screen.y) / 720.0f; }

std::string where(const engine::Node& node, const Window& w) { return node.name() + " at " + w.name; }

class ScreenSizes : public MatchFixture {
protected:
    void SetUp() override {
        engine().setDrawing(true);  // the player's ring and its notes follow the car only for a picture
        GameController::instance().playerName = "Tom";
        enterMatchScene();
    }

    std::vector<engine::LaidOutNode> layout(glm::vec2 screen) {
        return engine::layoutCanvas(*canvas().getComponent<engine::Canvas>(), screen);
    }

    // Each screen of a won match with what it shows (the hint, the shrink notice), the given
    // check called on each.
    void throughEveryScreen(const std::function<void(const char* screen)>& check) {
        check("the menu");
        pressStart();
        runSeconds(0.6f);
        check("the countdown's ready");
        runSeconds(0.9f);
        check("the countdown's go");
        startStillMatch();
        canvas().findChild("PlayingPage")->findChild("shrinkNotice")->setActive(true);
        check("the match");
        // As in a match that was not stilled, whose end takes the steering hint away.
        GameController::instance().AIStartMove = true;
        for (PlayerCell* c : cars())
            if (!c->car.isMySelf) c->node().setPosition(c->node().position() - glm::vec3(0.0f, 3.0f, 0.0f));
        runSeconds(2.0f);
        check("the win page");
        runSeconds(3.0f);
        ASSERT_EQ(pagesNamed("GameOverPage"), 1);
        check("the result page");
    }

    // The player's car as the window shows it: the box round its bumper ring and body.
    engine::Rect carOnScreen(glm::vec2 screen) {
        const engine::Camera* camera = engine::Camera::main(engine::Engine::current().renderWorld());
        const glm::vec3 p = me()->node().position();
        const float r = kCarRadius * me()->node().lossyScale().x;
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (float dx : {-r, r})
            for (float dy : {0.0f, kCarHeight})
                for (float dz : {-r, r}) {
                    const std::optional<glm::vec2> s = camera->worldToScreen(p + glm::vec3(dx, dy, dz), screen);
                    if (!s) continue;
                    lo = glm::min(lo, *s);
                    hi = glm::max(hi, *s);
                }
        return {lo, hi - lo};
    }

    // How many pixels the player's car's bumper ring is across, through its middle.
    float carAcross(glm::vec2 screen) {
        const engine::Camera* camera = engine::Camera::main(engine::Engine::current().renderWorld());
        const glm::vec3 right = camera->node().rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
        const glm::vec3 p = me()->node().position();
        const float r = kCarRadius * me()->node().lossyScale().x;
        const auto a = camera->worldToScreen(p + right * r, screen);
        const auto b = camera->worldToScreen(p - right * r, screen);
        return a && b ? std::abs(a->x - b->x) : 0.0f;
    }

    // How many pixels a world text's letters stand on the screen: its font size, facing the camera.
    float textHeightOnScreen(const engine::Text& text, glm::vec2 screen) {
        const engine::Camera* camera = engine::Camera::main(engine::Engine::current().renderWorld());
        const glm::vec3 up = camera->node().rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
        const float half = 0.5f * static_cast<float>(text.fontSize) * kWorldUnitsPerPixel * text.node().lossyScale().y;
        const glm::vec3 p = text.node().position();
        const auto top = camera->worldToScreen(p + up * half, screen);
        const auto bottom = camera->worldToScreen(p - up * half, screen);
        return top && bottom ? top->y - bottom->y : 0.0f;
    }
};

bool inside(const engine::Rect& r, glm::vec2 screen) {
    constexpr float kSlack = 0.5f;
    return r.min.x >= -kSlack && r.min.y >= -kSlack && r.max().x <= screen.x + kSlack && r.max().y <= screen.y + kSlack;
}

// A picture that has faded in at all.
bool shown(const engine::Node& node) {
    const auto* image = node.getComponent<engine::Image>();
    return image && image->color.a > 0.02f;
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

TEST_F(ScreenSizes, EveryButtonCanBeHitAndEveryTextReadAndBothAreOnTheScreen) {
    throughEveryScreen([&](const char* screen) {
        SCOPED_TRACE(screen);
        for (const Window& w : kWindows)
            for (const engine::LaidOutNode& l : layout(w.size)) {
                const engine::Node& n = *l.node;
                int fontSize = 0;
                if (const auto* t = n.getComponent<engine::Text>(); t && !t->text.empty()) fontSize = t->fontSize;
                if (const auto* f = n.getComponent<engine::InputField>()) fontSize = f->fontSize;
                if (fontSize > 0) {
                    EXPECT_GE(static_cast<float>(fontSize) * l.scale.y, kSmallestText) << where(n, w);
                    EXPECT_TRUE(inside(l.rect, w.size)) << where(n, w) << " leaves the screen";
                }
                if (n.getComponent<engine::Button>()) {
                    EXPECT_GE(std::min(l.rect.size.x, l.rect.size.y), kSmallestButton) << where(n, w);
                    EXPECT_TRUE(inside(l.rect, w.size)) << where(n, w) << " leaves the screen";
                }
            }
    });
}

bool below(const engine::Node& node, const engine::Node& other) {
    for (const engine::Node* n = node.parent(); n; n = n->parent())
        if (n == &other) return true;
    return false;
}

// A longer word (a rank's name in English) must not run under the buttons beside it.
TEST_F(ScreenSizes, NoTextOrButtonLiesOverAButton) {
    throughEveryScreen([&](const char* screen) {
        SCOPED_TRACE(screen);
        for (const Window& w : kWindows) {
            const std::vector<engine::LaidOutNode> nodes = layout(w.size);
            for (const engine::LaidOutNode& button : nodes) {
                if (!button.node->getComponent<engine::Button>()) continue;
                for (const engine::LaidOutNode& other : nodes) {
                    const engine::Node& n = *other.node;
                    if (&n == button.node || below(n, *button.node) || below(*button.node, n)) continue;
                    const auto* text = n.getComponent<engine::Text>();
                    if (!(text && !text->text.empty()) && !n.getComponent<engine::Button>()) continue;
                    EXPECT_FALSE(overlap(other.rect, button.rect)) << where(n, w) << " over " << button.node->name();
                }
            }
        }
    });
}

TEST_F(ScreenSizes, APhoneHeldUprightHasTheMenuOverItsHeight) {
    const glm::vec2 portrait(720, 1280);
    float top = 0.0f, bottom = portrait.y;
    for (const engine::LaidOutNode& l : layout(portrait))
        if (l.node->getComponent<engine::Button>()) {
            top = std::max(top, l.rect.max().y);
            bottom = std::min(bottom, l.rect.min.y);
        }
    // The landscape layout shrunk to the phone's width would fill a third of it.
    EXPECT_GE(top - bottom, 0.8f * portrait.y);
}

TEST_F(ScreenSizes, ThePlayersCarAndTheTextsOverItAreLargeEnoughToSee) {
    const auto check = [&](const char* screen) {
        SCOPED_TRACE(screen);
        for (const Window& w : kWindows) {
            const float scale = shorterSideScale(w.size);
            EXPECT_GE(carAcross(w.size), kSmallestCar * scale) << "the player's car at " << w.name;
            // The label of a car in the middle of the screen, the kill text and the ice note over it.
            for (const char* name : {"nameLabel", "killText"})
                EXPECT_GE(textHeightOnScreen(*me()->node().findChild(name)->getComponent<engine::Text>(), w.size),
                          kSmallestLabel * scale)
                    << name << " at " << w.name;
            const engine::Node* note = scene().findRoot("PlayerMarker")->findChild("iceNote")->findChild("why");
            EXPECT_GE(textHeightOnScreen(*note->getComponent<engine::Text>(), w.size), kSmallestLabel * scale)
                << "the ice note at " << w.name;
        }
    };
    frames(1);
    check("the menu");
    startStillMatch();
    check("the match");
}

TEST_F(ScreenSizes, TheCountdownsPicturesStayClearOfThePlayersCar) {
    pressStart();
    for (float t = 0.0f; t < 1.9f; t += 0.1f) {
        runSeconds(0.1f);
        for (const Window& w : kWindows) {
            const engine::Rect car = carOnScreen(w.size);
            for (const engine::LaidOutNode& l : layout(w.size))
                if (shown(*l.node) && (l.node->name() == "ready" || l.node->name() == "go")) {
                    EXPECT_FALSE(overlap(l.rect, car)) << where(*l.node, w) << ", " << t << " s into the countdown";
                }
        }
    }
}

}  // namespace
