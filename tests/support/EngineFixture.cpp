/*
 * Gives each test its own engine with a fixed random seed, the test data as an asset root and one
 * scene.
 */
#include "support/EngineFixture.h"

#include "engine/assets/Assets.h"
#include "engine/run/Engine.h"

EngineFixture::EngineFixture(const std::string& sceneName) {
    engine::EngineConfig config;
    config.seed = 12345;
    engine_ = std::make_unique<engine::Engine>(config);
    engine_->assets().addRoot(BUMPER_TEST_DATA_DIR);
    engine_->scenes().createScene(sceneName);
}

EngineFixture::~EngineFixture() { engine_.reset(); }
