#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace engine {

class Camera;
class Canvas;
class Light;
class MeshRenderer;
class Node;
class ParticleEffect;
class RingEffect;
class TrailRenderer;
class Widget;

// Live components of one kind, in the order they came to life. The order is kept because the
// picture depends on it: the first camera and light are the main ones when none is tagged, and
// effects and widgets in the world are blended in this order. So a component that leaves leaves
// a hole, found through its index, and the holes are closed up once they are as many as the live
// components: a scene of thousands going at once costs as much as their count, not its square.
template <class T>
class DrawList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        Iterator() = default;
        Iterator(typename std::vector<T*>::const_iterator at, typename std::vector<T*>::const_iterator end)
            : at_(at), end_(end) {
            skipHoles();
        }
        reference operator*() const { return *at_; }
        Iterator& operator++() {
            ++at_;
            skipHoles();
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        void skipHoles() {
            while (at_ != end_ && !*at_) ++at_;
        }
        typename std::vector<T*>::const_iterator at_{}, end_{};
    };

    void join(T& item) {
        if (!index_.emplace(&item, items_.size()).second) return;
        items_.push_back(&item);
    }
    void leave(T& item) {
        const auto it = index_.find(&item);
        if (it == index_.end()) return;
        items_[it->second] = nullptr;
        index_.erase(it);
        if (items_.size() - index_.size() >= index_.size()) closeHoles();
    }
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    // The first to come to life of those still live, or null.
    T* front() const { return empty() ? nullptr : *begin(); }
    Iterator begin() const { return Iterator(items_.begin(), items_.end()); }
    Iterator end() const { return Iterator(items_.end(), items_.end()); }

private:
    void closeHoles() {
        std::size_t kept = 0;
        for (T* item : items_) {
            if (!item) continue;
            index_[item] = kept;
            items_[kept++] = item;
        }
        items_.resize(kept);
    }

    std::vector<T*> items_;  // null where a component has left
    std::unordered_map<const T*, std::size_t> index_;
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
    DrawList<Canvas> canvases;
    // Each particle effect draws from a little generator of its own, seeded from this sequence,
    // so that a seeded match does not change with the number of sparks on screen.
    std::uint32_t nextEffectSeed() {
        effectSeeds_ += 0x6D2B79F5u;
        return effectSeeds_ | 1u;
    }

    // Whether the world is drawn with what is on this node: not once it or a node above it has
    // been handed for destruction (it goes at the end of the frame), and not under one of these
    // canvas nodes, whose pass draws it.
    static bool drawnInWorld(const Node& node, const std::vector<const Node*>& canvasNodes);

private:
    std::uint32_t effectSeeds_ = 0x9E3779B9u;
};

}  // namespace engine
