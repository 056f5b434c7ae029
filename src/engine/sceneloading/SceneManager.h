#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Signal.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };
const char* loadSceneModeName(LoadSceneMode mode);  // "Single", "Additive"

// The three scene events, one set per run (the platform owns them, so that what listens for the
// whole run outlives every scene), always emitted on the main thread.
struct SceneEvents {
    Signal<Scene&, LoadSceneMode> loaded;
    Signal<Scene&> unloaded;                               // the scene's name is still readable
    Signal<WeakRef<Scene>, WeakRef<Scene>> activeChanged;  // previous (may be gone), next
};

class Assets;

// Loaded scenes in load order and the active scene. Loads and unloads are requests carried out
// at the start of the next frame, which then reports them through SceneEvents.
class SceneManager {
public:
    // The scenes' nodes live in `runtime`.
    SceneManager(Assets& assets, SceneEvents& events, SceneRuntime& runtime)
        : assets_(assets), events_(events), runtime_(runtime) {}
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Scenes are the templates "scenes/<name>".
    void loadSceneAsync(std::string name, LoadSceneMode mode);
    // The first loaded scene of that name.
    void unloadSceneAsync(std::string name);
    // This very scene, when two of one name are loaded.
    void unloadSceneAsync(Scene& scene);

    // An empty scene, loaded at once and without events (for start-up and tests).
    Scene& createScene(std::string name);

    Scene* activeScene() const { return active_.get(); }
    void setActiveScene(Scene& scene);
    std::vector<Scene*> loadedScenes() const;
    Scene* findScene(std::string_view name) const;

    // Carries out the pending requests; the engine calls it at the start of each frame.
    void processRequests();
    // Unloads every scene without events (engine shutdown).
    void unloadAll();

private:
    struct Request {
        enum class Kind { Load, Unload } kind;
        std::string name;
        LoadSceneMode mode;
        bool byHandle = false;
        WeakRef<Scene> scene{};
    };

    void load(const std::string& name, LoadSceneMode mode);
    void unload(Scene* scene, const std::string& name);
    void destroyScene(Scene& scene);

    Assets& assets_;
    SceneEvents& events_;
    SceneRuntime& runtime_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    WeakRef<Scene> active_;
    std::vector<Request> requests_;
};

}  // namespace engine
