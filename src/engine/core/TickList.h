#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// The live components that take one per-frame hook, in enable order. A component whose hook is
// the do-nothing default is dropped at the next compaction, so a scene full of components that
// never tick costs nothing per frame. A hook that only serves the picture is skipped while
// nothing is drawn, without touching its component.
class TickList {
public:
    explicit TickList(Component::Hook hook) : hook_(hook) {}

    void add(Component& c);
    void remove(Component& c);
    // Walks by index up to the size at the start: components added during the walk are first
    // called next time; removed ones leave a hole that is skipped.
    template <typename Call>
    void run(bool drawing, Call&& call) {
        const std::size_t count = items_.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Components lie apart in memory; with thousands of them each is asked for a few
            // turns ahead, so that the fetches overlap instead of waiting one after another.
            if (i + kAhead < count && items_[i + kAhead].component) __builtin_prefetch(items_[i + kAhead].component);
            const Item item = items_[i];
            if (!item.component || (item.drawingOnly && !drawing) || !item.component->started_) continue;
            call(*item.component);
            // A default hook has just marked itself unused: the next compaction drops it.
            if (items_[i].component == item.component && item.component->skipsHook(hook_)) stale_ = true;
        }
    }
    // Closes the holes and drops components found not to use the hook, when there are any.
    void compact();

private:
    struct Item {
        Component* component;
        bool drawingOnly;
    };

    static constexpr std::size_t kAhead = 8;

    Component::Hook hook_;
    std::vector<Item> items_;
    bool stale_ = false;  // holes or unused hooks wait for the next compaction
};

}  // namespace engine
