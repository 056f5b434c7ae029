#pragma once

#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// A ribbon left behind its node as it moves; it fades over `time` seconds.
class TrailRenderer : public Component {
public:
    float width = 0.3f;
    float widthMultiplier = 1.0f;
    float time = 0.6f;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 0.6f};

    void reflect(Fields& fields) override;
};

}  // namespace engine
