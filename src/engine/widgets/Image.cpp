/*
 * Keeps the picture registered with the render world's widgets while it is enabled: onEnable joins
 * and onDisable leaves, so both need a runtime and must pair up.
 */
#include "engine/widgets/Image.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void Image::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("sprite", sprite);
    f.field("color", color);
}

void Image::onEnable() { runtime()->renderWorld().widgets.join(*this); }

void Image::onDisable() { runtime()->renderWorld().widgets.leave(*this); }

}  // namespace engine

using engine::Image;
BUMPER_COMPONENT(Image)
