/*
 * Ties two buttons to the page manager from start to destroy: one pops a page, the other sends a
 * refresh.
 */
#include "pages/SurePage.h"

#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "ui/UIManager.h"

// Pops whichever page is on top, not this one by name.
void SurePage::onCloseBtnClicked() { UIManager::Instance().PopPage(); }

void SurePage::onDoSomethingClicked() {
    UIManager::Instance().RefreshPageByName("ShowInfoPage", std::string("quendrix"));
}

void SurePage::onStart() {
    closeClick_.bind(closBtn, [this] { onCloseBtnClicked(); });
    doSomethingClick_.bind(dosomething, [this] { onDoSomethingClicked(); });
}

void SurePage::onDestroy() {
    // The bound callbacks capture this, so they must not outlive the page.
    closeClick_.unbind();
    doSomethingClick_.unbind();
}

void SurePage::reflect(engine::Fields& f) {
    f.field("closBtn", closBtn);
    f.field("dosomething", dosomething);
}

BUMPER_COMPONENT(SurePage)
