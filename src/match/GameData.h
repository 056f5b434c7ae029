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

    // A name as it is shown: its first five characters.
    static std::string shownName(std::string_view name);
};
