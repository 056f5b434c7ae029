#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "support/EngineFixture.h"
#include "support/RecordingHost.h"

class PlayerCell;
class PreScene;

// The real match scene "PreScene", loaded through the manager as the start scene does, in a
// fresh headless engine with a fresh GameController and manager, stepped 0.02 s a frame. The
// player's choices can be set before the scene loads (the constructor does not load it):
//
//     GameController::instance().useMapIndex = 3;
//     enterMatchScene();          // menu over map4
//     pressStart();               // countdown, bots revealed
//     runUntilPlaying();          // the countdown page is gone, the cars drive
class MatchFixture : public EngineFixture {
protected:
    ~MatchFixture() override;

    void enterMatchScene();
    PreScene& pre();
    engine::Node& canvas();
    // The player's car, or null.
    PlayerCell* me();
    // Every car of the registry, alive or not, in registry order.
    std::vector<PlayerCell*> cars();
    void pressStart();
    // Frames until the match has started (at most 5 s of game time).
    void runUntilPlaying();
    // Starts a match and stops every car where it stands, once all are shown, so that a test
    // decides who moves and who falls; the match clocks run on.
    void startStillMatch();
    // Frames of `frameTime` until `seconds` of game time have passed.
    void runSeconds(float seconds, float frameTime = kFrame);
    // A swipe through the gesture service, as a finger makes it.
    void swipe(glm::vec2 from, glm::vec2 to);

    // Direct children of a node that carry this tag / this name prefix.
    static int countTagged(const engine::Node& parent, const std::string& tag);
    static int countNamed(const engine::Node& parent, const std::string& prefix);
    // The page nodes on the Canvas with this name.
    int pagesNamed(const std::string& name);

    engine::LogCapture log;
    RecordingHost host;
};
