#include "engine/core/RoutineScheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Game time is a sum of float frame times; a wait of 1 s after fifty frames of 0.02 s must be over.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

void WaitSeconds::await_suspend(Routine::Handle handle) const noexcept {
    auto& promise = handle.promise();
    promise.wakeTime = promise.scheduler->now() + seconds;
}

RoutineScheduler::~RoutineScheduler() {
    for (Entry& e : entries_)
        if (e.handle) e.handle.destroy();
}

void RoutineScheduler::start(Component& owner, Routine routine, double now, std::uint64_t frame) {
    Routine::Handle handle = routine.release();
    if (!handle) return;
    now_ = now;
    handle.promise().scheduler = this;
    handle.promise().wakeTime = now;
    entries_.push_back({handle, &owner, frame, false});
    run(entries_.size() - 1, frame);
    removeFinished();
}

void RoutineScheduler::resumeDue(double now, std::uint64_t frame) {
    now_ = now;
    // Routines started while walking are appended and wait for the next frame.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = entries_[i];
        if (!e.handle || e.cancelled || e.suspendedFrame == frame) continue;
        if (e.handle.promise().wakeTime > now + kTimeTolerance) continue;
        run(i, frame);
    }
    removeFinished();
}

void RoutineScheduler::run(std::size_t index, std::uint64_t frame) {
    Routine::Handle handle = entries_[index].handle;
    running_.push_back(handle);
    handle.resume();
    running_.pop_back();
    // The routine may have started others, so the vector may have moved: index again.
    Entry& e = entries_[index];
    e.suspendedFrame = frame;
    if (handle.done() || e.cancelled) {
        handle.destroy();
        e.handle = {};
    }
}

void RoutineScheduler::stopOwnedBy(const Component& owner) {
    for (Entry& e : entries_) {
        if (e.owner != &owner || !e.handle) continue;
        if (std::find(running_.begin(), running_.end(), e.handle) != running_.end()) {
            e.cancelled = true;  // still executing: destroyed once it suspends
            continue;
        }
        e.handle.destroy();
        e.handle = {};
    }
    removeFinished();
}

void RoutineScheduler::removeFinished() {
    if (!running_.empty()) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
                   entries_.end());
}

}  // namespace engine
