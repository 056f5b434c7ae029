/*
 * Wires two buttons to the page manager and subscribes to pushes and pops of the confirm page. The
 * bindings and subscriptions are made in onStart and taken back in onDestroy, so the two methods
 * must be kept in step.
 */
#include "pages/ShowInfoPage.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "ui/UIManager.h"

namespace {
// The same text as SurePage::GetPageName returns; the subscriptions are keyed by it, so a rename
// has to reach both.
constexpr const char* kSurePage = "SurePage";
}

void ShowInfoPage::onOkbtnClicked() { UIManager::Instance().PushPage("Prefab/SurePage"); }

// Names no page: whichever is on top when the button is clicked gets popped.
void ShowInfoPage::onCloseBtnClosed() { UIManager::Instance().PopPage(); }

void ShowInfoPage::onCreate() { engine::log::error("Awake "); }

void ShowInfoPage::onEnable() { engine::log::error("OnEnable "); }

void ShowInfoPage::onStart() {
    engine::log::error("Start ");
    // The handlers capture this page by raw pointer, which is why onDestroy unbinds them.
    okClick_.bind(okBtn, [this] { onOkbtnClicked(); });
    closeClick_.bind(closeBtn, [this] { onCloseBtnClosed(); });
    UIManager& manager = UIManager::Instance();
    manager.RegisterUIMessage(kSurePage, UIMEssageType::PushPage, *this);
    manager.RegisterUIMessage(kSurePage, UIMEssageType::PopPage, *this);
}

// Unregisters even when destroyed before its first frame; the manager then says that nothing
// was registered.
void ShowInfoPage::onDestroy() {
    okClick_.unbind();
    closeClick_.unbind();
    UIManager& manager = UIManager::Instance();
    // Repeats the name, type and page given on registering.
    manager.UnRegisterUIMessage(kSurePage, UIMEssageType::PushPage, *this);
    manager.UnRegisterUIMessage(kSurePage, UIMEssageType::PopPage, *this);
}

void ShowInfoPage::reflect(engine::Fields& f) {
    f.field("okBtn", okBtn);
    f.field("closeBtn", closeBtn);
}

BUMPER_COMPONENT(ShowInfoPage)
