/*
 * Listens for a failed save and for changes of the active scene, and puts a line of text into
 * whichever scene is active until a shared deadline, until_, has passed. The notice is an ordinary
 * node of that scene, so it goes with the scene and is built again in the next.
 */
#include "engine/settings/SaveNotice.h"

#include "engine/assets/Assets.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Text.h"

namespace engine {

namespace {

// Over every page the game draws.
constexpr int kSortingOrder = 1000;

}  // namespace

SaveNotice::SaveNotice(Engine& engine) : engine_(engine) {
    failed_ = Engine::current().settings().saveFailed.connect([this] { show(); });
    sceneChanged_ = Engine::current().sceneEvents().activeChanged.connect([this](WeakRef<Scene>, WeakRef<Scene> next) {
        // A Single load has already destroyed the old notice here, so shown_ is empty; if the old
        // scene stays loaded, its notice still counts and no second is made.
        if (next && until_ > engine_.time() && !shown_) showIn(*next);
    });
}

SaveNotice::~SaveNotice() {
    // Both handlers capture `this`, so they must not outlive it.
    Engine::current().settings().saveFailed.disconnect(failed_);
    Engine::current().sceneEvents().activeChanged.disconnect(sceneChanged_);
}

void SaveNotice::show() {
    until_ = engine_.time() + kSeconds;
    if (Scene* scene = engine_.scenes().activeScene()) showIn(*scene);
}

void SaveNotice::showIn(Scene& scene) {
    Node& root = scene.createRoot(kNodeName);
    auto& canvas = root.addComponent<Canvas>();
    canvas.sortingOrder = kSortingOrder;
    canvas.screenMatchMode = "expand";
    Node& line = root.createChild("text");
    auto& text = line.addComponent<Text>();
    text.text = engine_.assets().texts().get(kTextKey);
    text.fontSize = 30;
    text.anchorMin = text.anchorMax = text.pivot = {0.5f, 0.0f};
    text.anchoredPosition = {0.0f, 40.0f};
    text.sizeDelta = {1000.0f, 50.0f};
    text.raycastTarget = false;
    shown_ = WeakRef<Node>(&root);
    // Only the time left is given: a notice due to go at 16 s and rebuilt at 12 s lasts 4 s more.
    engine_.destroy(root, static_cast<float>(until_ - engine_.time()));
}

}  // namespace engine
