/*
 * Takes a test from an empty engine into a running match and reads back what happens there.
 * enterMatchScene must come first, because canvas() and pre() dereference what they find in the
 * current scene without a check. After that, pressStart clicks the page's button, and
 * runUntilPlaying steps frames until the GameController singleton clears isOver. The cars and the
 * player's car are read from that singleton at each call.
 */
#include "support/MatchFixture.h"

#include <gtest/gtest.h>

#include "car/PlayerCell.h"
#include "engine/core/Scene.h"
#include "engine/input/Gestures.h"
#include "engine/physics/RigidBody.h"
#include "engine/run/Engine.h"
#include "engine/widgets/UiInput.h"
#include "match/GameController.h"
#include "scene/PreScene.h"
#include "ui/UIManager.h"

// The body runs before the members are destroyed, so the engine shuts down while log and host
// still exist.
MatchFixture::~MatchFixture() { shutdownEngine(); }

void MatchFixture::enterMatchScene() {
    UIManager::Instance().ReplaceScene("PreScene");
    frames(2);
    ASSERT_EQ(scene().name(), "PreScene");
    ASSERT_NE(scene().findRoot("Canvas"), nullptr);
    ASSERT_NE(canvas().getComponent<PreScene>(), nullptr);
}

PreScene& MatchFixture::pre() { return *canvas().getComponent<PreScene>(); }

engine::Node& MatchFixture::canvas() { return *scene().findRoot("Canvas"); }

PlayerCell* MatchFixture::me() { return GameController::instance().getMainPayerCell(); }

std::vector<PlayerCell*> MatchFixture::cars() {
    std::vector<PlayerCell*> out;
    for (const auto& ref : GameController::instance().allCell)
        if (PlayerCell* cell = ref.get()) out.push_back(cell);
    return out;
}

void MatchFixture::pressStart() { pre().startBtn->click(); }

void MatchFixture::runUntilPlaying() {
    for (int i = 0; i < 250 && GameController::instance().isOver; ++i) frames(1);
    ASSERT_FALSE(GameController::instance().isOver) << "the match did not start";
}

void MatchFixture::startStillMatch() {
    pressStart();
    runUntilPlaying();
    GameController::instance().AIStartMove = false;
    for (PlayerCell* c : cars()) {
        c->car.isStart = false;
        c->body()->setVelocity(glm::vec3(0.0f));
    }
    runSeconds(1.2f);  // the last bots show a second after the start
}

void MatchFixture::runSeconds(float seconds, float frameTime) { engine().runFor(seconds, frameTime); }

void MatchFixture::swipe(glm::vec2 from, glm::vec2 to) {
    engine::Gestures& g = engine::Engine::current().gestures();
    g.touchDown(0, from);
    // A point halfway comes before the end point: from (0, 0) to (100, 0) the service gets 50,
    // then 100, then the release at 100.
    g.touchMove(0, from + (to - from) * 0.5f);
    g.touchMove(0, to);
    g.touchUp(0, to);
}

int MatchFixture::countTagged(const engine::Node& parent, const std::string& tag) {
    int n = 0;
    // A node marked for destruction stays among the children until the frame ends, so it is left
    // out here.
    for (const engine::Node* child : parent.children()) n += child->compareTag(tag) && !child->isDestroying();
    return n;
}

int MatchFixture::countNamed(const engine::Node& parent, const std::string& prefix) {
    int n = 0;
    // rfind with position 0 matches only at the start of the name, so "PageX" also counts a child
    // named "PageX2".
    for (const engine::Node* child : parent.children())
        n += child->name().rfind(prefix, 0) == 0 && !child->isDestroying();
    return n;
}

int MatchFixture::pagesNamed(const std::string& name) { return countNamed(canvas(), name); }
