#pragma once

#include <any>
#include <string>

#include "ui/UIPage.h"

// The simple pages' way of answering the manager: each call only writes one trace line at error
// level and changes nothing.
class TracedPage : public UIPage {
public:
    // "OnReceiveData is " and the data as text; nothing when no data is given.
    void OnReceiveData(const std::any& data) override;
    // The same fixed line on every traced page; the payload is not used.
    void Refresh(const std::any& obj) override;
    // "Message type is ", the kind's name, " " and the name.
    void OnUIMessage(UIMEssageType type, const std::string& name) override;
};
