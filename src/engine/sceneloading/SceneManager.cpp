/*
 * Queues scene loads and unloads and carries them out in one batch when processRequests() runs, so
 * no scene is torn down in the middle of the code that asked for it. Loading and unloading both
 * take nodes down through destroyScene(), then report through the shared SceneEvents while the
 * Scene object still exists. createScene() and unloadAll() bypass the queue and emit nothing.
 */
#include "engine/sceneloading/SceneManager.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"

namespace engine {

const char* loadSceneModeName(LoadSceneMode mode) { return mode == LoadSceneMode::Single ? "Single" : "Additive"; }

SceneManager::~SceneManager() { unloadAll(); }

void SceneManager::loadSceneAsync(std::string name, LoadSceneMode mode) {
    requests_.push_back({Request::Kind::Load, std::move(name), mode});
}

void SceneManager::unloadSceneAsync(std::string name) {
    requests_.push_back({Request::Kind::Unload, std::move(name), LoadSceneMode::Single});
}

void SceneManager::unloadSceneAsync(Scene& scene) {
    // The weak reference alone picks the scene; the name serves the error line if the scene is
    // gone by the time the request runs.
    requests_.push_back({Request::Kind::Unload, scene.name(), LoadSceneMode::Single, true, WeakRef<Scene>(&scene)});
}

Scene& SceneManager::createScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), runtime_));
    Scene& scene = *scenes_.back();
    scene.valid_ = true;
    if (!active_) active_ = WeakRef<Scene>(&scene);
    return scene;
}

void SceneManager::setActiveScene(Scene& scene) {
    if (active_.get() == &scene || !scene.isValid()) return;
    WeakRef<Scene> previous = active_;
    active_ = WeakRef<Scene>(&scene);
    events_.activeChanged.emit(previous, active_);
}

std::vector<Scene*> SceneManager::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

Scene* SceneManager::findScene(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

void SceneManager::processRequests() {
    std::vector<Request> batch;
    // Swapping first keeps the loop's vector stable: a request queued by an event handler lands in
    // requests_ and waits for the next call.
    batch.swap(requests_);
    for (const Request& r : batch) {
        if (r.kind == Request::Kind::Load) load(r.name, r.mode);
        else unload(r.byHandle ? r.scene.get() : findScene(r.name), r.name);
    }
}

void SceneManager::load(const std::string& name, LoadSceneMode mode) {
    const std::string path = "scenes/" + name;
    // Checked before anything is unloaded, so a Single load of an absent template leaves the
    // current scenes as they are.
    if (!assets_.exists(path)) {
        log::error("scene '" + name + "' cannot be loaded: no template " + path);
        return;
    }
    WeakRef<Scene> previous = active_;
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old = loadedScenes();
        for (Scene* s : old) {
            destroyScene(*s);
            events_.unloaded.emit(*s);
            // Freed only after the event, whose handlers get a reference to the scene; `old` is a
            // separate list, so erasing here does not disturb the loop.
            std::erase_if(scenes_, [s](const auto& owned) { return owned.get() == s; });
        }
    }
    scenes_.push_back(std::make_unique<Scene>(name, runtime_));
    Scene& scene = *scenes_.back();
    scene.valid_ = true;
    // A broken scene template still loads, empty, so that the flow of scenes goes on.
    assets_.instantiateScene(path, scene);
    // Single announces the new active scene before `loaded`; an additive load takes the active
    // place only if it is empty, without activeChanged.
    if (mode == LoadSceneMode::Single) {
        active_ = WeakRef<Scene>(&scene);
        events_.activeChanged.emit(previous, active_);
    } else if (!active_) {
        active_ = WeakRef<Scene>(&scene);
    }
    events_.loaded.emit(scene, mode);
}

void SceneManager::unload(Scene* scene, const std::string& name) {
    if (!scene) {
        log::error("scene '" + name + "' cannot be unloaded: it is not loaded");
        return;
    }
    if (scenes_.size() == 1) {
        log::error("scene '" + name + "' cannot be unloaded: it is the last loaded scene");
        return;
    }
    const bool wasActive = active_.get() == scene;
    WeakRef<Scene> previous = active_;
    destroyScene(*scene);
    events_.unloaded.emit(*scene);
    std::erase_if(scenes_, [scene](const auto& owned) { return owned.get() == scene; });
    if (wasActive) {
        // The most recently loaded scene left takes over: with A, B, C loaded and B active,
        // unloading B activates C.
        active_ = WeakRef<Scene>(scenes_.back().get());
        events_.activeChanged.emit(previous, active_);
    }
}

void SceneManager::destroyScene(Scene& scene) {
    // Cleared first, so that setActiveScene() refuses this scene while its nodes are going.
    scene.valid_ = false;
    // A copy, walked from the last root to the first, since destroying nodes may change the
    // scene's own list.
    std::vector<Node*> roots = scene.rootNodes();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) Engine::current().destroyNow(**it);
}

void SceneManager::unloadAll() {
    while (!scenes_.empty()) {
        destroyScene(*scenes_.back());
        scenes_.pop_back();
    }
    active_.reset();
}

}  // namespace engine
