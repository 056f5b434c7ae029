#pragma once

#include <algorithm>
#include <vector>

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class Node;
class ParticleEffect;
class RingEffect;
class TrailRenderer;
class Widget;

// Live components of one kind, in the order they came to life.
template <class T>
class DrawList {
public:
    void join(T& item) { items_.push_back(&item); }
    void leave(T& item) { std::erase(items_, &item); }
    const std::vector<T*>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};

// Everything there is to draw. Each drawable component joins its list as it comes to life
// (enabled, on a node active in the hierarchy) and leaves it as it goes, so that a frame goes
// through these lists and never walks the scenes.
class RenderWorld {
public:

    DrawList<Camera> cameras;
    DrawList<Light> lights;
    DrawList<MeshRenderer> meshes;
    DrawList<TrailRenderer> trails;
    DrawList<ParticleEffect> particles;
    DrawList<RingEffect> rings;
    // Images and texts. Those under a canvas are the canvas's to draw; the others stand in the world.
    DrawList<Widget> widgets;

    // Whether the world is drawn with what is on this node: not once it or a node above it has
    // been handed for destruction (it goes at the end of the frame), and not under one of these
    // canvas nodes, whose pass draws it.
    static bool drawnInWorld(const Node& node, const std::vector<const Node*>& canvasNodes);
};

}  // namespace engine
