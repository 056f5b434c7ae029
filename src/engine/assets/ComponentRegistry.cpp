/*
 * Maps component names to factories in one shared table, which the static registrations of
 * component files fill and templates read.
 */
#include "engine/assets/ComponentRegistry.h"

#include <map>

namespace engine {

namespace {
// A local static exists from its first use, so registrations in other files can run before this
// file's own statics are initialised.
std::map<std::string, ComponentRegistry::Factory, std::less<>>& factories() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> map;
    return map;
}
}  // namespace

bool ComponentRegistry::add(std::string name, Factory factory) {
    factories()[std::move(name)] = std::move(factory);
    return true;
}

std::unique_ptr<Component> ComponentRegistry::create(std::string_view name) {
    auto it = factories().find(name);
    return it == factories().end() ? nullptr : it->second();
}

bool ComponentRegistry::has(std::string_view name) { return factories().find(name) != factories().end(); }

std::vector<std::string> ComponentRegistry::names() {
    std::vector<std::string> out;
    for (const auto& [name, factory] : factories()) out.push_back(name);
    return out;
}

}  // namespace engine
