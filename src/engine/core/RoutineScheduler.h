#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;

// Owns the suspended routines and resumes those whose wait is over, once per frame.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    void start(Component& owner, Routine routine, double now, std::uint64_t frame);
    void resumeDue(double now, std::uint64_t frame);
    void stopOwnedBy(const Component& owner);

    double now() const { return now_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Routine::Handle handle;
        const Component* owner;
        std::uint64_t suspendedFrame;
        bool cancelled;
    };

    void run(std::size_t index, std::uint64_t frame);
    void removeFinished();

    std::vector<Entry> entries_;
    std::vector<Routine::Handle> running_;  // the resume chain: a routine may start another
    double now_ = 0.0;
};

}  // namespace engine
