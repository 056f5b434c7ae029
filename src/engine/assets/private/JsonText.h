#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// How deep the data the game reads may nest. Our files nest a dozen levels or so; copying,
// printing and comparing a JSON value recurse once per level, so deeper data is refused as it is
// read, long before a small thread stack would run out.
constexpr int kMaxJsonDepth = 100;

struct ParsedJson {
    nlohmann::json value;  // discarded when the text was refused
    bool tooDeep = false;  // refused for its nesting rather than its syntax
};

// Parses text without building anything below kMaxJsonDepth levels of arrays and objects.
ParsedJson parseJson(std::string_view text);

}  // namespace engine
