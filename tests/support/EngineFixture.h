#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"

// A fresh headless engine with one empty active scene, driven frame by frame with a fixed frame
// time. The engine brings its own services (settings in memory, gestures, widgets' input...) and
// the game's single objects go with it; the random numbers are seeded again for each test.
class EngineFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.02f;

    // The one scene is named `sceneName`: the match events reach a scene page by its scene's name.
    explicit EngineFixture(const std::string& sceneName = "Test");
    ~EngineFixture() override;

    engine::Node& root(const std::string& name = "Root") { return scene().createRoot(name); }
    engine::Scene& scene() { return *engine_->scenes().activeScene(); }
    engine::Engine& engine() { return *engine_; }
    void frames(int count) { engine_->runFrames(count, kFrame); }
    // Ends the engine early, for fixtures whose members the components still use while they go.
    void shutdownEngine() { engine_.reset(); }

private:
    std::unique_ptr<engine::Engine> engine_;
};
