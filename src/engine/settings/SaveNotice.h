#pragma once

#include "engine/core/Object.h"
#include "engine/core/Signal.h"

namespace engine {

class Engine;
class Node;
class Scene;

// Tells the player, once a run, that their choices cannot be saved (the store's saveFailed): a
// line of text at the foot of the screen for a few seconds, over whatever is showing, and again
// in a scene that replaces it before the time is up. One lives beside the engine for the run.
class SaveNotice {
public:
    static constexpr const char* kTextKey = "notice.cannotSave";
    static constexpr const char* kText = "无法保存你的设置";  // its text in the default language
    static constexpr double kSeconds = 6.0;
    static constexpr const char* kNodeName = "SaveNotice";

    explicit SaveNotice(Engine& engine);
    ~SaveNotice();
    SaveNotice(const SaveNotice&) = delete;
    SaveNotice& operator=(const SaveNotice&) = delete;

private:
    void show();
    void showIn(Scene& scene);

    Engine& engine_;
    double until_ = -1.0;  // engine time the notice goes at; < 0: not asked for yet
    WeakRef<Node> shown_;
    Signal<>::Id failed_;
    Signal<WeakRef<Scene>, WeakRef<Scene>>::Id sceneChanged_;
};

}  // namespace engine
