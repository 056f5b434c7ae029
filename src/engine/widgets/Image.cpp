#include "engine/widgets/Image.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/render/RenderWorld.h"
#include "engine/run/Engine.h"

namespace engine {

void Image::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("sprite", sprite);
    f.field("color", color);
}

void Image::onEnable() { Engine::current().renderWorld().widgets.join(*this); }

void Image::onDisable() { Engine::current().renderWorld().widgets.leave(*this); }

}  // namespace engine

using engine::Image;
BUMPER_COMPONENT(Image)
