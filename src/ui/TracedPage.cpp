#include "ui/TracedPage.h"

#include "engine/core/Log.h"
#include "ui/DataText.h"

void TracedPage::OnReceiveData(const std::any& data) {
    if (!data.has_value()) return;
    engine::log::error("OnReceiveData is " + dataText(data));
}

// Every traced page writes the info page's line; the pages were made from one pattern.
void TracedPage::Refresh(const std::any& /*obj*/) { engine::log::error("oxu the page ShowInfoPage Refresh."); }

void TracedPage::OnUIMessage(UIMEssageType type, const std::string& name) {
    engine::log::error("Message type is " + std::string(uiMessageTypeName(type)) + " " + name);
}
