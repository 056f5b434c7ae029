#include "engine/widgets/InputField.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Utf8.h"

namespace engine {

void InputField::setText(std::string text) {
    if (characterLimit > 0) text = utf8::prefix(text, static_cast<std::size_t>(characterLimit));
    if (text == text_) return;
    text_ = std::move(text);
    onValueChanged.emit(text_);
}

void InputField::insert(const std::string& typed) { setText(text_ + typed); }

void InputField::backspace() {
    const std::size_t count = utf8::length(text_);
    if (count > 0) setText(utf8::prefix(text_, count - 1));
}

void InputField::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("characterLimit", characterLimit);
    f.field("placeholder", placeholder);
    std::string initial = text_;
    f.field("text", initial);
    text_ = initial;
}

}  // namespace engine

using engine::InputField;
BUMPER_COMPONENT(InputField)
