/*
 * Stores each component's slot number inside the component, so removal blanks that slot without a
 * search, and leaves closing the gap to compact(), which moves items and so must wait until no
 * run() is walking them.
 */
#include "engine/core/TickList.h"

namespace engine {

void TickList::add(Component& c) {
    if (c.skipsHook(hook_)) return;
    c.tickIndex_[hook_] = static_cast<int>(items_.size());
    items_.push_back({&c, c.drawsOnly(hook_)});
}

void TickList::remove(Component& c) {
    const int i = c.tickIndex_[hook_];
    if (i >= 0 && i < static_cast<int>(items_.size()) && items_[static_cast<std::size_t>(i)].component == &c) {
        items_[static_cast<std::size_t>(i)].component = nullptr;
        stale_ = true;
    }
    c.tickIndex_[hook_] = -1;
}

void TickList::compact() {
    if (!stale_) return;
    stale_ = false;
    // out never overtakes the read position, so moving items down in place keeps their order.
    std::size_t out = 0;
    for (const Item& item : items_) {
        Component* c = item.component;
        if (!c) continue;
        if (c->skipsHook(hook_)) {
            c->tickIndex_[hook_] = -1;
            continue;
        }
        c->tickIndex_[hook_] = static_cast<int>(out);
        items_[out++] = item;
    }
    items_.resize(out);
}

}  // namespace engine
