#include "engine/widgets/Image.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"

namespace engine {

void Image::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("sprite", sprite);
    f.field("color", color);
}

}  // namespace engine

using engine::Image;
BUMPER_COMPONENT(Image)
