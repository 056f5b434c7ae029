/*
 * Checks how scenes are loaded and unloaded: a request only queues the work, and a later frame
 * carries it out and sends the events. The fixture writes those events into a journal as lines of
 * text, so a test can compare what happened and in which order with one list. The tests make a
 * request, run a frame, then look at the journal, at the loaded and active scenes and at the
 * errors logged.
 */
#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

// Stands on the root "World" of CoreSceneA and points to a node below another root, which shows
// that the loader fills in references between roots.
class SceneProbe : public engine::Component {
public:
    engine::WeakRef<engine::Node> title;
    void reflect(engine::Fields& f) override { f.field("title", title); }
};

}  // namespace

BUMPER_COMPONENT(SceneProbe)

namespace {

using engine::LoadSceneMode;
using engine::SceneEvents;

// Writes every scene event as one line.
class SceneLoadingTest : public EngineFixture {
protected:
    SceneLoadingTest() {
        auto& events = engine::Engine::current().sceneEvents();
        // The order of the ids is loaded, unloaded, activeChanged; the destructor disconnects them
        // by the same index.
        ids = {events.loaded.connect([this](engine::Scene& s, LoadSceneMode m) {
                   journal.push_back("loaded " + s.name() + " " + engine::loadSceneModeName(m));
               }),
               events.unloaded.connect([this](engine::Scene& s) { journal.push_back("unloaded " + s.name()); }),
               events.activeChanged.connect([this](engine::WeakRef<engine::Scene> a, engine::WeakRef<engine::Scene> b) {
                   journal.push_back("active " + name(a) + " -> " + name(b));
               })};
    }
    // The handlers hold this fixture, so they are taken off before the journal they write to is
    // destroyed.
    ~SceneLoadingTest() override {
        auto& events = engine::Engine::current().sceneEvents();
        events.loaded.disconnect(ids[0]);
        events.unloaded.disconnect(ids[1]);
        events.activeChanged.disconnect(ids[2]);
    }
    // A scene already destroyed has an empty name; the journal shows it as "(gone)", which tells
    // that it went before the event was sent.
    static std::string name(const engine::WeakRef<engine::Scene>& s) {
        const std::string n = engine::sceneName(s);
        return n.empty() ? "(gone)" : n;
    }
    engine::SceneManager& scenes() { return engine().scenes(); }

    std::vector<std::string> journal;
    std::array<int, 3> ids{};
};

TEST_F(SceneLoadingTest, SingleLoadCompletesInALaterFrameAndReplacesEveryScene) {
    scenes().loadSceneAsync("CoreSceneA", LoadSceneMode::Single);
    EXPECT_TRUE(journal.empty()) << "asynchronous: nothing happens inside the request";
    EXPECT_EQ(scenes().activeScene()->name(), "Test");

    frames(1);
    // The old scene goes first, so the change of the active scene can no longer name it, and
    // "loaded" comes last, when the new scene is already active.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"unloaded Test", "active (gone) -> CoreSceneA", "loaded CoreSceneA Single"}));
    engine::Scene* a = scenes().activeScene();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "CoreSceneA");
    EXPECT_TRUE(a->isValid());
    ASSERT_EQ(a->rootNodes().size(), 2u);
    EXPECT_EQ(a->rootNodes()[0]->name(), "Canvas");
    EXPECT_EQ(scenes().loadedScenes().size(), 1u);

    auto* probe = a->findRoot("World")->getComponent<SceneProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->title.get(), a->findRoot("Canvas")->findChild("Title")) << "references across roots";
}

TEST_F(SceneLoadingTest, AdditiveLoadKeepsTheActiveSceneUntilAskedAndUnloadMovesItBack) {
    scenes().loadSceneAsync("CoreSceneB", LoadSceneMode::Additive);
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"loaded CoreSceneB Additive"}));
    EXPECT_EQ(scenes().activeScene()->name(), "Test");
    EXPECT_EQ(scenes().loadedScenes().size(), 2u);

    scenes().setActiveScene(*scenes().findScene("CoreSceneB"));
    scenes().unloadSceneAsync("CoreSceneB");
    // Cleared after both requests, so that the journal holds only what the frame does: CoreSceneB
    // is gone by the time Test takes over as the active scene.
    journal.clear();
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"unloaded CoreSceneB", "active (gone) -> Test"}));
    EXPECT_EQ(scenes().activeScene()->name(), "Test");
}

TEST_F(SceneLoadingTest, UnloadedSceneRefsReadAsGone) {
    engine::WeakRef<engine::Scene> test(scenes().activeScene());
    scenes().loadSceneAsync("CoreSceneB", LoadSceneMode::Single);
    frames(1);
    EXPECT_FALSE(test);
    EXPECT_EQ(engine::sceneName(test), "");
}

TEST_F(SceneLoadingTest, UnloadingASceneItselfTakesThatOneOfTwoOfOneName) {
    engine::LogCapture log;
    scenes().loadSceneAsync("CoreSceneB", LoadSceneMode::Additive);
    scenes().loadSceneAsync("CoreSceneB", LoadSceneMode::Additive);
    frames(1);
    // In the order of loading: Test, the first CoreSceneB, the second. The pointers are only
    // compared after the unload, as the third one is dead by then.
    const std::vector<engine::Scene*> loaded = scenes().loadedScenes();
    ASSERT_EQ(loaded.size(), 3u);
    engine::Scene& second = *loaded[2];
    scenes().unloadSceneAsync(second);
    // Asked for twice while the scene still lives. When the second request is served the scene is
    // gone, and it must not take the other CoreSceneB in its place.
    scenes().unloadSceneAsync(second);
    frames(1);
    EXPECT_EQ(scenes().loadedScenes(), (std::vector<engine::Scene*>{loaded[0], loaded[1]}));
    EXPECT_EQ(log.errors(), std::vector<std::string>{"scene 'CoreSceneB' cannot be unloaded: it is not loaded"})
        << "the second request finds its scene gone";
}

TEST_F(SceneLoadingTest, UnknownSceneOrLastSceneIsRefusedWithOneLine) {
    engine::LogCapture log;
    // A Single load replaces every scene, so the missing template has to be noticed before Test is
    // unloaded.
    scenes().loadSceneAsync("NoSuchScene", LoadSceneMode::Single);
    scenes().unloadSceneAsync("Test");
    frames(1);
    EXPECT_EQ(log.errors(),
              (std::vector<std::string>{"scene 'NoSuchScene' cannot be loaded: no template scenes/NoSuchScene",
                                        "scene 'Test' cannot be unloaded: it is the last loaded scene"}));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(scenes().activeScene()->name(), "Test");
}

}  // namespace
