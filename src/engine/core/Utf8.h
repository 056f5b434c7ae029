#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Text is UTF-8 everywhere. These count characters (code points), so no character is ever split,
// whatever plane it lies in. A malformed byte counts as one character.
std::size_t length(std::string_view text);
std::string prefix(std::string_view text, std::size_t characters);
// The code points; a malformed byte becomes U+FFFD.
std::u32string decode(std::string_view text);

}  // namespace engine::utf8
