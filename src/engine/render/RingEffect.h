#pragma once

#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// A flat ring on the ground around its node that grows from startRadius to endRadius over
// `duration` and fades out as it goes (a shock wave, a pick-up).
class RingEffect : public Component {
public:
    float duration = 0.6f;
    float startRadius = 0.2f;
    float endRadius = 2.5f;
    float width = 0.25f;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 0.9f};
    bool loop = false;

    float progress() const;  // 0 to 1 through the current ring
    float radius() const;
    glm::vec4 currentColor() const;

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onUpdate(float dt) override;
    void onDisable() override;

private:
    float elapsed_ = 0.0f;
};

}  // namespace engine
