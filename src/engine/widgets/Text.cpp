#include "engine/widgets/Text.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"

namespace engine {

void Text::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("text", text);
    f.field("color", color);
    f.field("fontSize", fontSize);
    f.field("alignment", alignment);
}

}  // namespace engine

using engine::Text;
BUMPER_COMPONENT(Text)
