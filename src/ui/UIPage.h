#pragma once

#include <any>
#include <string>

#include "engine/core/Component.h"
#include "ui/UIMEssageType.h"

// A scene controller or a page: a behaviour the manager can name, hand data to, refresh with a
// payload and notify about scenes and pages. Payloads are any object, or none (an empty any).
class UIPage : public engine::Component {
public:
    // Once, right after the page has been created from its template.
    virtual void OnReceiveData(const std::any& /*data*/) {}
    // A refresh of this page by its name, or of its scene by the scene's name.
    virtual void Refresh(const std::any& /*obj*/) {}
    // One fixed name per page: its node is named with it and the manager finds it by it.
    virtual std::string GetPageName() const = 0;
    // A notification the page registered for.
    virtual void OnUIMessage(UIMEssageType /*type*/, const std::string& /*name*/) {}
};
