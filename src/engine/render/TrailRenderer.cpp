#include "engine/render/TrailRenderer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"

namespace engine {

void TrailRenderer::reflect(Fields& f) {
    f.field("width", width);
    f.field("widthMultiplier", widthMultiplier);
    f.field("time", time);
    f.field("color", color);
}

}  // namespace engine

using engine::TrailRenderer;
BUMPER_COMPONENT(TrailRenderer)
