#include "engine/assets/private/JsonText.h"

namespace engine {

ParsedJson parseJson(std::string_view text) {
    ParsedJson out;
    // The parser itself keeps its own stack; the callback stops the tree from growing deep, so
    // that not even destroying what was parsed recurses far.
    auto limitDepth = [&out](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens =
            event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) out.tooDeep = true;
        return !out.tooDeep;
    };
    out.value = nlohmann::json::parse(text, limitDepth, false);
    if (out.tooDeep) out.value = nlohmann::json(nlohmann::json::value_t::discarded);
    return out;
}

}  // namespace engine
