#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Signal.h"
#include "engine/widgets/Widget.h"

namespace engine {

// A one-line text entry. The limit counts characters, not bytes; 0 means no limit. It draws its
// text (or the placeholder while empty) over the Image on its node, with a blinking caret at the
// end while it has the focus. Text typed through an input method arrives first as a composition
// (shown underlined after the text, not yet counted) and then as committed text.
class InputField : public Widget {
public:
    int characterLimit = 0;
    std::string placeholder;
    int fontSize = 28;
    glm::vec4 textColor{0.1f, 0.1f, 0.1f, 1.0f};
    glm::vec4 placeholderColor{0.45f, 0.45f, 0.45f, 1.0f};
    std::string alignment = "left";  // "left", "center" or "right"
    bool interactable = true;

    const std::string& text() const { return text_; }
    // Sets the text, cut to the character limit.
    void setText(std::string text);
    // Typed text: appended, as far as the limit allows. It ends any composition.
    void insert(const std::string& typed);
    void backspace();

    bool focused() const { return focused_; }
    void setFocused(bool focused);
    const std::string& composition() const { return composition_; }
    void setComposition(std::string text) { composition_ = std::move(text); }
    // The caret blinks twice a second from the moment the field got the focus.
    bool caretVisible(double now) const;

    Signal<const std::string&> onValueChanged;
    Signal<const std::string&> onEndEdit;  // the focus left the field

    void reflect(Fields& fields) override;
    void onDisable() override { setFocused(false); }

private:
    std::string text_;
    std::string composition_;
    bool focused_ = false;
    double focusTime_ = 0.0;
};

}  // namespace engine
