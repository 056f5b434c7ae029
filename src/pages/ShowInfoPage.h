#pragma once

#include "engine/core/Object.h"
#include "engine/widgets/Button.h"
#include "ui/ClickBinding.h"
#include "ui/TracedPage.h"

// The sample info page: opens the confirm page, closes the top page, and listens to the push
// and the pop of the confirm page.
class ShowInfoPage : public TracedPage {
public:
    engine::WeakRef<engine::Button> okBtn;
    engine::WeakRef<engine::Button> closeBtn;

    std::string GetPageName() const override { return "ShowInfoPage"; }

    void onOkbtnClicked();
    void onCloseBtnClosed();

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onDestroy() override;
    void reflect(engine::Fields& fields) override;

private:
    ClickBinding okClick_;
    ClickBinding closeClick_;
};
