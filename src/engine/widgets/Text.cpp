/*
 * Keeps the text registered with the render world's widgets while it is enabled. Joining happens
 * in onEnable and leaving in onDisable, so both need a runtime and must pair up.
 */
#include "engine/widgets/Text.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void Text::reflect(Fields& f) {
    Widget::reflect(f);
    f.field("text", text);
    f.field("color", color);
    f.field("fontSize", fontSize);
    f.field("alignment", alignment);
}

void Text::onEnable() { runtime()->renderWorld().widgets.join(*this); }

void Text::onDisable() { runtime()->renderWorld().widgets.leave(*this); }

}  // namespace engine

using engine::Text;
BUMPER_COMPONENT(Text)
