#pragma once

#include <cstdint>

namespace engine {

// Counts every change of a local transform, parent or layer of the nodes in one engine's
// scenes, so that a cache of world poses (the physics world's) can tell cheaply that nothing
// has moved since it was filled. A node out of every scene is not counted: whatever it carries
// joins the caches afresh when it enters one.
class TransformClock {
public:
    std::uint64_t now() const { return count_; }
    std::uint64_t tick() { return ++count_; }

private:
    std::uint64_t count_ = 0;
};

}  // namespace engine
