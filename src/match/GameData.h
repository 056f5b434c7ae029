#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The game's fixed tables: the map template names and the computer cars' nicknames.
class GameData {
public:
    GameData() = default;

    static const std::array<std::string, 11> mapInfo;
    static const std::array<std::string, 29> playerNames;

    // Names are shown cut to this many characters.
    static constexpr std::size_t kShownNameLength = 5;
};

// The first `count` characters of UTF-8 text: counted in code points, so no character is ever
// split, whatever plane it lies in. Malformed bytes count as one character each.
std::string firstCharacters(std::string_view text, std::size_t count);
