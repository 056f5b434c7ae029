#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "engine/widgets/Widget.h"

namespace engine {

// A picture in the UI: a sprite by resource path, tinted by a colour. No sprite: a plain panel.
class Image : public Widget {
public:
    std::string sprite;
    glm::vec4 color{1.0f};

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
