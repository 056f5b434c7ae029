#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/android.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "match/GameController.h"
#include "support/EngineFixture.h"
#include "support/MatchEventLog.h"
#include "support/RecordingHost.h"
#include "ui/UIManager.h"

inline const bool matchEventLogRegistered =
    engine::ComponentRegistry::add("MatchEventLog", [] { return std::make_unique<MatchEventLog>(); });

// A page that writes down the notifications it was registered for, as "<kind> <name>".
class HeardMessages : public UIPage {
public:
    std::vector<std::string> heard;
    std::string GetPageName() const override { return "HeardMessages"; }
    void OnUIMessage(UIMEssageType type, const std::string& name) override {
        heard.push_back(std::string(uiMessageTypeName(type)) + " " + name);
    }
};

// The pages over a stand-in for the match scene, loaded through the manager under the match
// scene's name "PreScene": its "Canvas" writes down the events it is sent (tests/data/scenes/
// PagesMatch: with the host bridge node "android"; PagesMatchWithoutHost: without it). The host
// records every call.
class PagesFixture : public EngineFixture {
protected:
    explicit PagesFixture(const std::string& sceneFile = "PagesMatch") {
        engine::Assets& assets = engine().assets();
        if (const nlohmann::json* scene = assets.loadJson("scenes/" + sceneFile))
            assets.addInline("scenes/PreScene", scene->dump());
        manager().ReplaceScene("PreScene");
        frames(1);
        log.clear();
    }
    ~PagesFixture() override { shutdownEngine(); }

    UIManager& manager() { return UIManager::Instance(); }
    engine::Node& canvas() { return *scene().findRoot("Canvas"); }
    MatchEventLog& matchScene() { return *canvas().getComponent<MatchEventLog>(); }
    const UIManager::PageStack& stack() { return manager().scenePageInfo.at("PreScene"); }
    // The names of the pages on the stack, bottom first.
    std::vector<std::string> stackNames() {
        std::vector<std::string> names;
        for (const UIManager::PageEntry& e : stack()) names.push_back(e.name);
        return names;
    }
    template <class Page>
    Page* top() {
        return stack().empty() ? nullptr : dynamic_cast<Page*>(stack().back().page.get());
    }
    HeardMessages& listenTo(UIMEssageType type, const std::string& name) {
        HeardMessages& page = root("Listener").addComponent<HeardMessages>();
        manager().RegisterUIMessage(name, type, page);
        return page;
    }
    // Seconds of game time since the engine started.
    double now() { return engine().time(); }

    RecordingHost host;
    engine::LogCapture log;
};
