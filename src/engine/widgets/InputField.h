#pragma once

#include <string>

#include "engine/core/Signal.h"
#include "engine/widgets/Widget.h"

namespace engine {

// A one-line text entry. The limit counts characters, not bytes; 0 means no limit.
class InputField : public Widget {
public:
    int characterLimit = 0;
    std::string placeholder;

    const std::string& text() const { return text_; }
    // Sets the text, cut to the character limit.
    void setText(std::string text);
    // Typed text: appended, as far as the limit allows.
    void insert(const std::string& typed);
    void backspace();

    Signal<const std::string&> onValueChanged;

    void reflect(Fields& fields) override;

private:
    std::string text_;
};

}  // namespace engine
