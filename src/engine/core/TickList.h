#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// The live components that take one per-frame hook, in enable order. A component whose hook is
// the do-nothing default is dropped at the next compaction, so a scene full of components that
// never tick costs nothing per frame.
class TickList {
public:
    explicit TickList(Component::Hook hook) : hook_(hook) {}

    void add(Component& c);
    void remove(Component& c);
    // Walks by index up to the size at the start: components added during the walk are first
    // called next time; removed ones leave a hole that is skipped.
    template <typename Call>
    void run(Call&& call) {
        const std::size_t count = items_.size();
        for (std::size_t i = 0; i < count; ++i)
            if (Component* c = items_[i]; c && c->started_) call(*c);
    }
    // Closes the holes and drops components found not to use the hook.
    void compact();

private:
    Component::Hook hook_;
    std::vector<Component*> items_;
};

}  // namespace engine
