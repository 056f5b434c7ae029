#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "engine/widgets/Widget.h"

namespace engine {

// A line or block of text in the UI, or over a car when its node carries a billboard.
class Text : public Widget {
public:
    std::string text;
    glm::vec4 color{1.0f};
    int fontSize = 32;
    std::string alignment = "center";  // "left", "center" or "right"

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
