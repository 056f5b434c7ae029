#include "engine/core/TickList.h"

namespace engine {

void TickList::add(Component& c) {
    if (c.skipsHook(hook_)) return;
    c.tickIndex_[hook_] = static_cast<int>(items_.size());
    items_.push_back(&c);
}

void TickList::remove(Component& c) {
    const int i = c.tickIndex_[hook_];
    if (i >= 0 && i < static_cast<int>(items_.size()) && items_[static_cast<std::size_t>(i)] == &c)
        items_[static_cast<std::size_t>(i)] = nullptr;
    c.tickIndex_[hook_] = -1;
}

void TickList::compact() {
    std::size_t out = 0;
    for (Component* c : items_) {
        if (!c) continue;
        if (c->skipsHook(hook_)) {
            c->tickIndex_[hook_] = -1;
            continue;
        }
        c->tickIndex_[hook_] = static_cast<int>(out);
        items_[out++] = c;
    }
    items_.resize(out);
}

}  // namespace engine
