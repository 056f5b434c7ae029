#pragma once

#include "engine/core/Object.h"
#include "engine/widgets/Button.h"
#include "ui/ClickBinding.h"
#include "ui/UIPage.h"

// The sample confirm page: closes the top page, or sends a refresh to the info page by name.
class SurePage : public UIPage {
public:
    engine::WeakRef<engine::Button> closBtn;
    engine::WeakRef<engine::Button> dosomething;

    std::string GetPageName() const override { return "SurePage"; }

    void onCloseBtnClicked();
    void onDoSomethingClicked();

    void onStart() override;
    void onDestroy() override;
    void reflect(engine::Fields& fields) override;

private:
    ClickBinding closeClick_;
    ClickBinding doSomethingClick_;
};
