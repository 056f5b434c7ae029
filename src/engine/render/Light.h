#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class RenderWorld;

// The sun: a directional light shining along its node's +z axis (the way a camera
// with the same rotation looks), with the ambient light of the
// whole scene. The renderer uses the first live one; without any it lights from above.
class Light : public Component {
public:
    glm::vec3 color{1.0f, 0.97f, 0.9f};
    float intensity = 1.0f;
    glm::vec3 ambient{0.42f, 0.46f, 0.55f};
    bool shadows = true;
    // Half the width of the square around the camera's view of the ground that gets shadows.
    float shadowDistance = 22.0f;

    static Light* main(const RenderWorld& world);
    glm::vec3 direction() const;

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
