/*
 * Edits one line of UTF-8 text. Insert and backspace build the whole new string and hand it to
 * setText, which applies the limit and emits onValueChanged. A change of focus drops the
 * composition, and losing focus emits onEndEdit with the committed text alone.
 */
#include "engine/widgets/InputField.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/SceneRuntime.h"
#include "engine/core/Utf8.h"

namespace engine {

void InputField::setText(std::string text) {
    if (characterLimit > 0) text = utf8::prefix(text, static_cast<std::size_t>(characterLimit));
    // Typing into a full field ends here: the cut result equals the old text, so no signal goes
    // out.
    if (text == text_) return;
    text_ = std::move(text);
    onValueChanged.emit(text_);
}

void InputField::insert(const std::string& typed) {
    composition_.clear();
    setText(text_ + typed);
}

void InputField::backspace() {
    const std::size_t count = utf8::length(text_);
    if (count > 0) setText(utf8::prefix(text_, count - 1));
}

void InputField::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    composition_.clear();
    if (focused) {
        focusTime_ = runtime() ? runtime()->time() : 0.0;
    } else {
        onEndEdit.emit(text_);
    }
}

bool InputField::caretVisible(double now) const {
    if (!focused_) return false;
    // With focus gained at 10.0, a time of 12.7 gives phase 0.7 and hides the caret; 13.2 gives
    // 0.2 and shows it.
    const double phase = std::fmod(std::max(0.0, now - focusTime_), 1.0);
    return phase < 0.5;
}

void InputField::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("characterLimit", characterLimit);
    f.field("placeholder", placeholder);
    f.field("fontSize", fontSize);
    f.field("textColor", textColor);
    f.field("placeholderColor", placeholderColor);
    f.field("alignment", alignment);
    f.field("interactable", interactable);
    std::string initial = text_;
    f.field("text", initial);
    // Written directly, so reflecting neither cuts to the limit nor emits onValueChanged.
    text_ = initial;
}

}  // namespace engine

using engine::InputField;
BUMPER_COMPONENT(InputField)
