/*
 * Keeps animation callbacks in one table, which registration fills and find searches by exact type
 * and name.
 */
#include "engine/animation/AnimationEvents.h"

#include <map>
#include <typeindex>
#include <utility>

namespace engine {

namespace {
using Key = std::pair<std::type_index, std::string>;
std::map<Key, AnimationEvents::Call>& calls() {
    // Built on first use, so registrations that run during static initialisation find it ready
    // whatever the order of the source files.
    static std::map<Key, AnimationEvents::Call> table;
    return table;
}
}  // namespace

bool AnimationEvents::addCall(const std::type_info& type, std::string name, Call call) {
    calls()[Key(std::type_index(type), std::move(name))] = std::move(call);
    return true;
}

const AnimationEvents::Call* AnimationEvents::find(const std::type_info& type, std::string_view name) {
    auto it = calls().find(Key(std::type_index(type), std::string(name)));
    return it == calls().end() ? nullptr : &it->second;
}

}  // namespace engine
