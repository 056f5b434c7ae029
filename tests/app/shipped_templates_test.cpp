#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "match/GameController.h"
#include "ui/UIManager.h"

namespace {

namespace fs = std::filesystem;

// Every node template and scene the game ships, by resource path: JSON files under assets/
// that hold a node ("components" or "children") or a scene ("roots").
std::vector<std::string> shippedTemplates(bool scenes) {
    std::vector<std::string> paths;
    const fs::path root = BUMPER_ASSET_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_object()) continue;
        const bool isScene = j.contains("roots");
        const bool isNode = j.contains("components") || j.contains("children");
        if (scenes ? !isScene : !isNode) continue;
        std::string path = fs::relative(entry.path(), root).replace_extension().generic_string();
        paths.push_back(path);
    }
    return paths;
}

// A template that fails to load is content the game would show as missing; each must load
// without a single log line.
TEST(ShippedTemplates, EveryTemplateBuildsWithoutAComplaint) {
    const std::vector<std::string> paths = shippedTemplates(false);
    ASSERT_GT(paths.size(), 10u);
    engine::Engine engine;
    for (const std::string& path : paths) {
        engine::LogCapture log;
        EXPECT_NE(engine.assets().build(path), nullptr) << path;
        EXPECT_TRUE(log.lines().empty()) << path << ": " << (log.lines().empty() ? "" : log.lines().front().text);
    }
}

TEST(ShippedTemplates, EverySceneFillsAScene) {
    const std::vector<std::string> paths = shippedTemplates(true);
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        engine::LogCapture log;
        {
            engine::Engine engine;
            // A player without a name is given one, with a line that says so.
            GameController::instance().playerName = "Tester";
            engine::Scene& scene = engine.scenes().createScene(path);
            EXPECT_TRUE(engine.assets().instantiateScene(path, scene)) << path;
            engine.runFrames(3, 0.02f);
        }
        EXPECT_TRUE(log.errors().empty()) << path << ": " << (log.errors().empty() ? "" : log.errors().front());
    }
}

}  // namespace
