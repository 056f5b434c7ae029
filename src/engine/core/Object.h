#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

// Shared by an object and every WeakRef to it; it outlives the object, so a WeakRef can tell that its
// object is gone instead of dangling.
struct Lifeline {
    bool alive = true;
};

// Base of everything a WeakRef can point at: nodes, components, scenes.
class Object {
public:
    Object() : lifeline_(std::make_shared<Lifeline>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { lifeline_->alive = false; }

    const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }

private:
    std::shared_ptr<Lifeline> lifeline_;
};

// A non-owning reference that reads as empty once its object has been destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* object) : object_(object), lifeline_(object ? object->lifeline() : nullptr) {}

    template <class U>
    requires std::is_convertible_v<U*, T*> WeakRef(const WeakRef<U>& other) : WeakRef(other.get()) {}

    T* get() const { return lifeline_ && lifeline_->alive ? object_ : nullptr; }
    T* operator->() const {
        assert(get() && "dereferencing a destroyed or empty WeakRef");
        return get();
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }

    // Identity, not liveness: a WeakRef to a destroyed object still equals another WeakRef to it.
    bool refersTo(const T* object) const { return object_ == object && object_ != nullptr; }
    friend bool operator==(const WeakRef& a, const WeakRef& b) {
        return a.object_ == b.object_ && a.lifeline_ == b.lifeline_;
    }

    void reset() {
        object_ = nullptr;
        lifeline_.reset();
    }

private:
    T* object_ = nullptr;
    std::shared_ptr<Lifeline> lifeline_;
};

}  // namespace engine
