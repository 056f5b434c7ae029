#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "support/EngineFixture.h"
#include "ui/DataText.h"
#include "ui/UIManager.h"

// What the test pages did, in order, as "<label> <what>".
inline std::vector<std::string>& uiJournal() {
    static std::vector<std::string> lines;
    return lines;
}

// A page whose name comes from its template or its test, and which writes everything the
// manager and the engine call on it into the journal. A test can hook into its notifications.
class UiTestPage : public UIPage {
public:
    std::string pageName = "UiTestPage";
    std::string label;
    std::function<void(UiTestPage&, UIMEssageType, const std::string&)> onMessage;
    std::function<void()> whenDestroyed;
    // Runs in every test page's OnReceiveData, which comes before a test can reach the page.
    static inline std::function<void(UiTestPage&)> dataProbe;

    std::string GetPageName() const override { return pageName; }
    const std::string& who() const { return label.empty() ? pageName : label; }

    void OnReceiveData(const std::any& data) override {
        note("data " + (data.has_value() ? dataText(data) : std::string("none")));
        if (dataProbe) dataProbe(*this);
    }
    void Refresh(const std::any& obj) override {
        note("refresh " + (obj.has_value() ? dataText(obj) : std::string("none")));
        lastRefresh = obj;
    }
    void OnUIMessage(UIMEssageType type, const std::string& name) override {
        note(std::string(uiMessageTypeName(type)) + " " + name);
        if (onMessage) onMessage(*this, type, name);
    }

    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onDestroy() override {
        note("destroy");
        if (whenDestroyed) whenDestroyed();
    }
    void reflect(engine::Fields& f) override {
        f.field("pageName", pageName);
        f.field("label", label);
    }

    std::any lastRefresh;

private:
    void note(const std::string& what) const { uiJournal().push_back(who() + " " + what); }
};

inline const bool uiTestPageRegistered =
    engine::ComponentRegistry::add("UiTestPage", [] { return std::make_unique<UiTestPage>(); });

// A fresh engine and a fresh manager for each test, with the log captured. Scene templates of
// these tests: "UiTestMatch" (a "Canvas" root with the page "UiTestMatch") and "UiTestOther" (a
// "Canvas" root with the page "OtherScenePage"). Page templates: "ui/PageX" and "ui/PageY" (pages
// "X" and "Y").
class UiFixture : public EngineFixture {
protected:
    UiFixture() {
        uiJournal().clear();
        UiTestPage::dataProbe = nullptr;
    }
    ~UiFixture() override {
        // Pages unregister as the engine tears their scene down; the manager must still be there.
        shutdownEngine();
        uiJournal().clear();
        UiTestPage::dataProbe = nullptr;
    }

    UIManager& manager() { return UIManager::Instance(); }
    std::vector<std::string>& journal() { return uiJournal(); }

    // The manager loads the scene in place of everything and reports the load a frame later;
    // the journal and the log start empty afterwards.
    void enterScene(const std::string& name) {
        manager().ReplaceScene(name);
        frames(1);
        ASSERT_EQ(scene().name(), name);
        log.clear();
        journal().clear();
    }
    engine::Node& canvas() { return *scene().findRoot("Canvas"); }
    // A page made in code, outside any stack, for the registry tests.
    UiTestPage& loosePage(const std::string& name) {
        auto& page = root("Loose" + name).addComponent<UiTestPage>();
        page.pageName = name;
        return page;
    }
    // A loose page "L" that hears the given notifications.
    UiTestPage& listener(const std::vector<std::pair<UIMEssageType, std::string>>& subscriptions) {
        UiTestPage& page = loosePage("L");
        for (const auto& [kind, name] : subscriptions) manager().RegisterUIMessage(name, kind, page);
        return page;
    }
    std::vector<std::string> errors() const { return log.errors(); }

    engine::LogCapture log;
};
