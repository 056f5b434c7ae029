#pragma once

#include <any>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/sceneloading/SceneManager.h"
#include "ui/UIMEssageType.h"
#include "ui/UIPage.h"

namespace engine {
class Node;
}

// The scene and page manager: the registries of pages that want to hear about named scenes
// and pages, the scenes loaded through it, and a page stack per scene. Created on first use
// and kept for the whole run: it goes with the engine, after the scenes. It refers to pages and
// scenes without owning them.
class UIManager {
public:
    // A page on a stack, with the name it had when it was pushed, so that the stack can still be
    // read once the page itself is gone.
    struct PageEntry {
        engine::WeakRef<UIPage> page;
        std::string name;
    };
    using PageStack = std::vector<PageEntry>;
    using MessageRegistry = std::map<std::string, std::vector<engine::WeakRef<UIPage>>, std::less<>>;

    static UIManager& Instance();
    // Drops the manager and its scene-event subscriptions before the engine goes, so that the
    // next Instance() starts fresh within the same run (tests only).
    static void resetInstanceForTests();

    void RegisterUIMessage(const std::string& name, UIMEssageType type, UIPage& page);
    void UnRegisterUIMessage(const std::string& name, UIMEssageType type, UIPage& page);

    void ReplaceScene(const std::string& name);
    void PushScene(const std::string& name);
    void PopScene();
    void RefreshSceneByName(const std::string& name, const std::any& obj = {});
    // The lowest page of that name on the scene's stack; none when the scene is not recorded,
    // no page has the name, or the lowest one has been destroyed.
    UIPage* GetUIPageByName(const std::string& scene, const std::string& name) const;

    void PushPage(const std::string& path, const std::any& data = {});
    void PopPage();
    void PopPage(const std::string& pageName);
    void RefreshPageByName(const std::string& name, const std::any& obj = {});

    std::map<std::string, PageStack, std::less<>> scenePageInfo;
    std::vector<engine::WeakRef<engine::Scene>> runningScene;
    MessageRegistry popSceneMessage;
    MessageRegistry pushSceneMessage;
    MessageRegistry popPageMessage;
    MessageRegistry pushPageMessage;

    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

private:
    UIManager();

    MessageRegistry* registryFor(UIMEssageType type);
    void notify(UIMEssageType type, const std::string& name);
    void notifyPagesPopped(const PageStack& stack);

    void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
    void OnSceneUnloaded(engine::Scene& scene);
    void OnActiveSceneChanged(const engine::WeakRef<engine::Scene>& current,
                              const engine::WeakRef<engine::Scene>& next);

    static engine::Node* findPageRoot(const engine::Scene& scene);
    static engine::Node* nodeOfPage(const PageEntry& entry, const engine::Node& pageRoot);
    const PageEntry* lowestEntryNamed(const std::string& scene, const std::string& name) const;

    engine::Signal<engine::Scene&, engine::LoadSceneMode>::Id loadedId_ = 0;
    engine::Signal<engine::Scene&>::Id unloadedId_ = 0;
    engine::Signal<engine::WeakRef<engine::Scene>, engine::WeakRef<engine::Scene>>::Id activeChangedId_ = 0;
};
