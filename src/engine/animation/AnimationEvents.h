#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/core/Component.h"

namespace engine {

// Behaviour operations that animation events may call, by the behaviour's type and the
// operation's name. Register in the behaviour's .cpp:
//
//     BUMPER_ANIMATION_EVENT(ChangeTextState, stopAnimation)
class AnimationEvents {
public:
    using Call = std::function<void(Component&)>;

    template <class T>
    static bool add(std::string name, void (T::*operation)()) {
        return addCall(typeid(T), std::move(name), [operation](Component& c) { (static_cast<T&>(c).*operation)(); });
    }
    // The operation `name` of a behaviour of exactly this type, or null.
    static const Call* find(const std::type_info& type, std::string_view name);

private:
    static bool addCall(const std::type_info& type, std::string name, Call call);
};

}  // namespace engine

#define BUMPER_ANIMATION_EVENT(Type, operation)                             \
    namespace {                                                             \
    [[maybe_unused]] const bool animationEvent_##Type##_##operation =       \
        ::engine::AnimationEvents::add<Type>(#operation, &Type::operation); \
    }
