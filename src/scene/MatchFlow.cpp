/*
 * Boils the state of the run down to one short text by asking from the outside in: first the
 * active scene, then the topmost live page, then the menu, and last the match's isOver flag. The
 * first that answers wins, so an open page hides both the menu and the state of play.
 */
#include "scene/MatchFlow.h"

#include "engine/core/Scene.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "scene/PreScene.h"
#include "ui/UIManager.h"

namespace {

constexpr const char* kMatchScene = "PreScene";

std::string pageStep(const std::string& page) {
    if (page == "PrePlayPage") return "countdown";
    if (page == "GameWinPage") return "win page";
    if (page == "GameOverPage") return "result page";
    return "page " + page;
}

// The page on top of the scene's stack that is still there.
const UIManager::PageEntry* topPage(const std::string& scene) {
    // The returned pointer leads into the manager's own stack, so use it before pages are pushed
    // or popped.
    const auto& stacks = UIManager::Instance().scenePageInfo;
    const auto it = stacks.find(scene);
    if (it == stacks.end()) return nullptr;
    for (auto entry = it->second.rbegin(); entry != it->second.rend(); ++entry)
        if (entry->page) return &*entry;
    return nullptr;
}

}  // namespace

std::string MatchFlow::step() {
    const engine::Scene* scene = engine::Engine::current().scenes().activeScene();
    if (!scene) return "no scene";
    if (scene->name() == "StartScene") return "title";
    if (scene->name() != kMatchScene) return "scene " + scene->name();
    if (const UIManager::PageEntry* page = topPage(kMatchScene)) return pageStep(page->name);
    const engine::Node* root = scene->findRoot("Canvas");
    const PreScene* match = root ? root->getComponent<PreScene>() : nullptr;
    if (match && match->PreScenePage && match->PreScenePage->node().activeSelf()) return "menu";
    return GameController::instance().isOver ? "over" : "play";
}

std::optional<std::string> MatchFlow::changed() {
    std::string now = step();
    // last_ starts empty and step() never returns an empty text, so the first call always reports.
    if (now == last_) return std::nullopt;
    last_ = now;
    return now;
}
