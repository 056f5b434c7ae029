#include "engine/widgets/Image.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void Image::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("sprite", sprite);
    f.field("color", color);
}

void Image::onEnable() { RenderWorld::get().widgets.join(*this); }

void Image::onDisable() { RenderWorld::get().widgets.leave(*this); }

}  // namespace engine

using engine::Image;
BUMPER_COMPONENT(Image)
