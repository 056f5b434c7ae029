#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

namespace engine {

class Node;
struct DrawContext;

// Sprites in the world, over the meshes: trails, rings, particles, then the images and texts that
// stand in the world (car labels), in one batch. What is under these canvas nodes is the
// canvases' to draw.
void drawEffects(const glm::mat4& view, const glm::mat4& viewProj, const std::vector<const Node*>& canvasNodes,
                 DrawContext& context);

}  // namespace engine
