#pragma once

#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class Canvas;
struct DrawContext;

// The screen-space canvases over everything, in the order given (lowest sorting order first),
// each laid out over the whole screen: images (tinted while their button is held), texts, and
// text fields with their caret, which blinks by `now`.
void drawCanvases(const std::vector<Canvas*>& canvases, glm::vec2 screen, double now, DrawContext& context);

}  // namespace engine
