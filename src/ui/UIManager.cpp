/*
 * Keeps a page stack for each recorded scene, the list of loaded scenes and four registries of
 * pages waiting for news, and drives the engine's scene loading from them. Pushing a scene records
 * its stack and starts the load; the engine's loaded event later makes the scene active, adds it
 * to the running list and tells the registered pages. Page calls work on the active scene: a page
 * is built under that scene's root node, recorded on the stack and then announced. Handlers may
 * call back into the manager, so names, entries and lists are copied before a notification goes
 * out.
 */
#include "ui/UIManager.h"

#include <algorithm>
#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/run/Engine.h"

namespace {

// Matched literally against root node names. Pushed pages become direct children of this node, and
// the scene's own controller page sits on the node itself.
constexpr const char* kPageRootName = "Canvas";

// Made on first use and dropped as the engine of the run goes, once its scenes are gone (their
// pages unregister from it while they go), like the match-wide object.
std::unique_ptr<UIManager> instance;

engine::SceneManager& scenes() { return engine::Engine::current().scenes(); }
engine::Scene* currentScene() { return scenes().activeScene(); }

// Makes a string of the view, since the log lines are put together with + on std::string.
std::string kindName(UIMEssageType type) { return std::string(uiMessageTypeName(type)); }

}  // namespace

// The shutdown hook is added with each new instance. After a test reset and a second creation two
// hooks stand, and the later one finds the pointer empty and does nothing.
UIManager& UIManager::Instance() {
    if (!instance) {
        // The constructor is private, so std::make_unique cannot reach it.
        instance.reset(new UIManager());
        engine::Engine::current().atShutdown([] { instance.reset(); });
    }
    return *instance;
}

void UIManager::resetInstanceForTests() { instance.reset(); }

// Needs a running engine. The three slots capture this, so their ids are kept for the destructor
// to disconnect.
UIManager::UIManager() {
    engine::SceneEvents& events = engine::Engine::current().sceneEvents();
    loadedId_ =
        events.loaded.connect([this](engine::Scene& scene, engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
    unloadedId_ = events.unloaded.connect([this](engine::Scene& scene) { OnSceneUnloaded(scene); });
    activeChangedId_ = events.activeChanged.connect(
        [this](engine::WeakRef<engine::Scene> current, engine::WeakRef<engine::Scene> next) {
            OnActiveSceneChanged(current, next);
        });
}

// Asks for the current engine again, so the manager has to go while that engine is still
// reachable. A slot left connected would call into a destroyed manager at the next scene event.
UIManager::~UIManager() {
    engine::SceneEvents& events = engine::Engine::current().sceneEvents();
    events.loaded.disconnect(loadedId_);
    events.unloaded.disconnect(unloadedId_);
    events.activeChanged.disconnect(activeChangedId_);
}

// Gives a pointer to the member map of that kind. A value outside the enum, such as 7 cast to it,
// logs "unknown manager message kind 7" and gives null, on which the callers return.
UIManager::MessageRegistry* UIManager::registryFor(UIMEssageType type) {
    switch (type) {
        case UIMEssageType::PushScene: return &pushSceneMessage;
        case UIMEssageType::PopScene: return &popSceneMessage;
        case UIMEssageType::PushPage: return &pushPageMessage;
        case UIMEssageType::PopPage: return &popPageMessage;
    }
    engine::log::error("unknown manager message kind " + std::to_string(static_cast<int>(type)));
    return nullptr;
}

void UIManager::RegisterUIMessage(const std::string& name, UIMEssageType type, UIPage& page) {
    MessageRegistry* registry = registryFor(type);
    if (!registry) return;
    // The first registration under a name creates its list here. Order in the list is the order of
    // notification.
    std::vector<engine::WeakRef<UIPage>>& pages = (*registry)[name];
    // A destroyed page reads as empty and so never matches a new page built at its address.
    const bool already = std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == &page; });
    if (already) {
        engine::log::error("please do not register " + name + " " + kindName(type) + " again");
        return;
    }
    pages.emplace_back(&page);
}

// Only the pair of name and kind under which the page registered removes it; each miss logs a line
// and changes nothing.
void UIManager::UnRegisterUIMessage(const std::string& name, UIMEssageType type, UIPage& page) {
    MessageRegistry* registry = registryFor(type);
    if (!registry) return;
    auto entry = registry->find(name);
    if (entry == registry->end()) {
        engine::log::error("the " + kindName(type) + " don;t have " + name + "registered");
        return;
    }
    std::vector<engine::WeakRef<UIPage>>& pages = entry->second;
    auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == &page; });
    if (it == pages.end()) {
        engine::log::error(page.GetPageName() + " don't registered " + kindName(type) + " " + name);
        return;
    }
    // The map keeps the name even when its list becomes empty, because notify holds an iterator to
    // that entry while handlers run. A second removal of the same page therefore ends at the
    // "don't registered" line, not at the one for an unknown name.
    pages.erase(it);
}

// Walks a copy of the list, so that a page may register or unregister from its handler. A page
// that left the list before its turn, or whose node has been destroyed, is not called; a page
// that joined during the walk hears the next notification.
void UIManager::notify(UIMEssageType type, const std::string& name) {
    MessageRegistry* registry = registryFor(type);
    if (!registry) return;
    auto entry = registry->find(name);
    if (entry == registry->end()) return;
    const std::vector<engine::WeakRef<UIPage>> snapshot = entry->second;
    for (const engine::WeakRef<UIPage>& ref : snapshot) {
        UIPage* page = ref.get();
        if (!page) continue;
        const std::vector<engine::WeakRef<UIPage>>& current = entry->second;  // entries are never removed
        // With A and B in the snapshot, A's handler may unregister B: B is still in the copy but
        // no longer in the live list, and is skipped.
        if (std::find(current.begin(), current.end(), ref) == current.end()) continue;
        page->OnUIMessage(type, name);
    }
}

// Goes from the bottom of the stack to the top and uses the recorded names, so a page that is
// already destroyed is still announced. The callers pass a copy, as a handler may change the stack
// being walked.
void UIManager::notifyPagesPopped(const PageStack& stack) {
    for (const PageEntry& entry : stack) notify(UIMEssageType::PopPage, entry.name);
}

// Announces each recorded scene's pages, then the scene, and drops its record, all before the new
// load is requested. The names are gathered first because handlers may add or remove records,
// which would upset a walk over the map itself.
void UIManager::ReplaceScene(const std::string& name) {
    std::vector<std::string> recorded;
    for (const auto& [sceneName, stack] : scenePageInfo) recorded.push_back(sceneName);
    for (const std::string& sceneName : recorded) {
        auto it = scenePageInfo.find(sceneName);
        if (it == scenePageInfo.end()) continue;
        const PageStack pages = it->second;
        notifyPagesPopped(pages);
        notify(UIMEssageType::PopScene, sceneName);
        // Erased by name and not through the iterator above: a handler may already have removed
        // the record, and erasing a missing key does nothing.
        scenePageInfo.erase(sceneName);
    }
    runningScene.clear();
    // Recorded before the load starts, so that a page pushed as soon as the scene arrives finds
    // its stack.
    scenePageInfo.try_emplace(name);
    // Loading in place of every scene removes the old page nodes with their scenes.
    scenes().loadSceneAsync(name, engine::LoadSceneMode::Single);
}

void UIManager::PushScene(const std::string& name) {
    // An existing record is left as it is: pushing a scene whose stack holds two pages keeps both,
    // and the two loads share one stack.
    scenePageInfo.try_emplace(name);
    scenes().loadSceneAsync(name, engine::LoadSceneMode::Additive);
}

// Pops the active scene, which need not be the last one loaded. Its pages are announced first,
// then the record goes, then the scene is announced, so a handler of the scene's pop no longer
// finds its stack.
void UIManager::PopScene() {
    engine::Scene* scene = currentScene();
    if (!scene || !scene->isValid()) return;
    const engine::WeakRef<engine::Scene> popped(scene);
    const std::string name = scene->name();
    if (auto it = scenePageInfo.find(name); it != scenePageInfo.end()) {
        const PageStack pages = it->second;
        notifyPagesPopped(pages);
    }
    scenePageInfo.erase(name);
    notify(UIMEssageType::PopScene, name);
    if (auto it = std::find(runningScene.begin(), runningScene.end(), popped); it != runningScene.end())
        runningScene.erase(it);
    // The most recently loaded scene that remains becomes active before the unload is requested:
    // with A, B and C running and C popped, B takes over.
    if (!runningScene.empty())
        if (engine::Scene* last = runningScene.back().get()) scenes().setActiveScene(*last);
    // By the scene itself: a scene pushed again is loaded twice under one name.
    scenes().unloadSceneAsync(*scene);
}

// Reaches only the active scene; another name returns without a log line. The payload goes to the
// page component on the root node, not to the pages stacked under it.
void UIManager::RefreshSceneByName(const std::string& name, const std::any& obj) {
    engine::Scene* scene = currentScene();
    if (!scene || scene->name() != name) return;
    engine::Node* root = findPageRoot(*scene);
    if (!root) {
        engine::log::error("that scene don't have canvas");
        return;
    }
    UIPage* page = root->getComponent<UIPage>();
    if (!page) {
        engine::log::error("scene " + name + ": its Canvas carries no page component");
        return;
    }
    page->Refresh(obj);
}

UIPage* UIManager::GetUIPageByName(const std::string& scene, const std::string& name) const {
    // The search stops at the first matching name, before asking whether that page is still alive.
    const PageEntry* entry = lowestEntryNamed(scene, name);
    return entry ? entry->page.get() : nullptr;
}

void UIManager::PushPage(const std::string& path, const std::any& data) {
    engine::Scene* scene = currentScene();
    engine::Node* root = scene ? findPageRoot(*scene) : nullptr;
    if (!scene || !root) {
        engine::log::error("that scene don't have canvas");
        return;
    }
    // Built apart first, so that a template that is no page leaves the scene untouched.
    std::unique_ptr<engine::Node> built = engine::Engine::current().assets().build(path);
    if (!built) return;
    if (!built->getComponent<UIPage>()) {
        engine::log::error(path + ": the template's root node carries no page component");
        return;
    }
    // Copied now, because the page's own code below may switch scenes; the entry belongs to the
    // scene the page was built into.
    const std::string sceneName = scene->name();
    engine::Node& node = root->addChild(std::move(built));
    UIPage* page = node.getComponent<UIPage>();
    // The page's own creation work, or its data, may destroy it at once.
    const engine::WeakRef<UIPage> alive(page);
    if (!alive) return;
    const std::string pageName = page->GetPageName();
    page->OnReceiveData(data);
    if (!alive) return;
    // Set to the name that goes on the stack, since nodeOfPage accepts a node only while the two
    // agree.
    node.setName(pageName);
    // Looked up after OnReceiveData, which may itself push or pop and so invalidate an earlier
    // iterator. A page pushed from there is recorded first and lies below this one.
    auto it = scenePageInfo.find(sceneName);
    if (it == scenePageInfo.end()) {
        engine::log::error("can't find scene page info");
        return;
    }
    it->second.push_back({alive, pageName});
    notify(UIMEssageType::PushPage, pageName);
}

void UIManager::PopPage() {
    engine::Scene* scene = currentScene();
    engine::Node* root = scene ? findPageRoot(*scene) : nullptr;
    if (!scene || !root) {
        engine::log::error("that scene don't have canvas");
        return;
    }
    auto it = scenePageInfo.find(scene->name());
    if (it == scenePageInfo.end()) {
        engine::log::error("can't find scene page info poppage");
        return;
    }
    PageStack& stack = it->second;
    if (stack.empty()) return;
    // A copy, as pop_back ends the entry while its name is still needed for the notification.
    const PageEntry top = stack.back();
    engine::Node* node = nodeOfPage(top, *root);
    if (!node) return;
    engine::Engine::current().destroy(*node);
    stack.pop_back();
    // Sent once the stack is shortened, so a handler sees it without this page and may push
    // another.
    notify(UIMEssageType::PopPage, top.name);
}

// Takes the lowest page of the name, wherever it lies: with Menu, Shop, Menu on the stack, "Menu"
// removes the first and leaves Shop, Menu.
void UIManager::PopPage(const std::string& pageName) {
    engine::Scene* scene = currentScene();
    engine::Node* root = scene ? findPageRoot(*scene) : nullptr;
    if (!scene || !root) {
        engine::log::error("that scene don't have canvas");
        return;
    }
    const PageEntry* found = lowestEntryNamed(scene->name(), pageName);
    if (!found || !found->page) {
        engine::log::error("can't find the uipage by the name");
        return;
    }
    const PageEntry entry = *found;
    engine::Node* node = nodeOfPage(entry, *root);
    if (!node) {
        engine::log::error("poppage can't find " + entry.name);
        return;
    }
    engine::Engine::current().destroy(*node);
    PageStack& stack = scenePageInfo.find(scene->name())->second;
    // The distance from the start of the vector is the entry's index: for Shop in Menu, Shop, Menu
    // it is 1. The erase moves later entries down, so `found` must not be read after it.
    stack.erase(stack.begin() + (found - stack.data()));
    notify(UIMEssageType::PopPage, entry.name);
}

// Looks on the active scene's stack only. No active scene, an unknown name and a destroyed page
// all end in the same log line.
void UIManager::RefreshPageByName(const std::string& name, const std::any& obj) {
    engine::Scene* scene = currentScene();
    UIPage* page = scene ? GetUIPageByName(scene->name(), name) : nullptr;
    if (!page) {
        engine::log::error("can't find the uipage by the name");
        return;
    }
    page->Refresh(obj);
}

// The scene is made active and listed before the notification, so a handler that pushes a page at
// once puts it into the new scene.
void UIManager::OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode) {
    const std::string name = scene.name();
    engine::log::info("UIManager " + name + " loaded mode is " + engine::loadSceneModeName(mode));
    scenes().setActiveScene(scene);
    // Appended last, which PopScene relies on when it takes the back of the list as the next
    // active scene.
    runningScene.emplace_back(&scene);
    notify(UIMEssageType::PushScene, name);
}

// Changes no record: PopScene and ReplaceScene drop theirs before they ask the engine for
// anything.
void UIManager::OnSceneUnloaded(engine::Scene& scene) { engine::log::info("UIManager " + scene.name() + " unloaded"); }

void UIManager::OnActiveSceneChanged(const engine::WeakRef<engine::Scene>& current,
                                     const engine::WeakRef<engine::Scene>& next) {
    // The previous scene may already be gone, and its reference then has no name to give.
    const std::string previous = current ? current->name() : "Replaced";
    engine::log::info("Scenes: " + previous + ", " + engine::sceneName(next));
}

engine::Node* UIManager::findPageRoot(const engine::Scene& scene) { return scene.findRoot(kPageRootName); }

// A page is paired with its own node rather than with the first child of its name: with two
// pages of one name on a stack, the name alone would pick the older node.
engine::Node* UIManager::nodeOfPage(const PageEntry& entry, const engine::Node& pageRoot) {
    UIPage* page = entry.page.get();
    if (!page) return nullptr;
    engine::Node& node = page->node();
    // Two loaded scenes of one name share a stack, so the parent check keeps a pop in one from
    // destroying a page under the other's root. A node renamed since the push is turned down too.
    if (node.parent() != &pageRoot || node.name() != entry.name) return nullptr;
    return &node;
}

// The result points into the stack's own storage and holds only until that stack changes; callers
// that go on to change it copy the entry first.
const UIManager::PageEntry* UIManager::lowestEntryNamed(const std::string& scene, const std::string& name) const {
    auto it = scenePageInfo.find(scene);
    if (it == scenePageInfo.end()) return nullptr;
    for (const PageEntry& entry : it->second)
        if (entry.name == name) return &entry;
    return nullptr;
}
