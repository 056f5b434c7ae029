#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Component types by name, so that templates can create them. Register in the component's .cpp:
//
//     BUMPER_COMPONENT(DestroySelf)
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static bool add(std::string name, Factory factory);
    static std::unique_ptr<Component> create(std::string_view name);
    static bool has(std::string_view name);
    // Every registered name, in order (tools that list what templates may use).
    static std::vector<std::string> names();
};

}  // namespace engine

#define BUMPER_COMPONENT(Type)                                                            \
    namespace {                                                                           \
    [[maybe_unused]] const bool registered_##Type =                                       \
        ::engine::ComponentRegistry::add(#Type, [] { return std::make_unique<Type>(); }); \
    }
