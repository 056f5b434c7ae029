#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/widgets/Button.h"

// One click handler on one button, remembered so that it can be taken off again. Pages bind on
// their first frame and unbind when their node is destroyed; a button that is already gone is
// simply skipped.
class ClickBinding {
public:
    ClickBinding() = default;
    ClickBinding(const ClickBinding&) = delete;
    ClickBinding& operator=(const ClickBinding&) = delete;
    ~ClickBinding() { unbind(); }

    void bind(const engine::WeakRef<engine::Button>& button, std::function<void()> handler) {
        unbind();
        if (!button) return;
        button_ = button;
        id_ = button->onClick.connect(std::move(handler));
    }

    void unbind() {
        if (engine::Button* button = button_.get()) button->onClick.disconnect(id_);
        button_.reset();
        id_ = 0;
    }

    bool bound() const { return static_cast<bool>(button_); }

private:
    engine::WeakRef<engine::Button> button_;
    engine::Signal<>::Id id_ = 0;
};
