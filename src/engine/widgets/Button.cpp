#include "engine/widgets/Button.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"

namespace engine {

void Button::click() {
    if (isLive() && interactable) onClick.emit();
}

void Button::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("interactable", interactable);
    f.field("pressedTint", pressedTint);
}

}  // namespace engine

using engine::Button;
BUMPER_COMPONENT(Button)
