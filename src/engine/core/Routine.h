#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's libc++ keeps its coroutines under std::experimental; they are named into std here.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <exception>
#include <utility>

namespace engine {

class RoutineScheduler;

// A timed routine: a coroutine that waits in seconds of game time.
//
//     Routine PreScene::revealCars() {
//         for (...) { show(car); co_await wait(0.3f); }
//     }
//     startRoutine(revealCars());
//
// Write routines as member functions of the component that starts them: the component owns the
// routine, and the routine ends (without resuming) when its component is disabled or destroyed.
class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        double wakeTime = 0.0;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// co_await wait(s): resume once s seconds of game time have passed, never in the same frame.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return {seconds}; }

}  // namespace engine
