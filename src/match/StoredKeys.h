#pragma once

#include <string>
#include <string_view>

namespace engine {
class Settings;
}

// A key of the player's settings store that the game reads: what it holds, and for a whole
// number its range and the value the game uses when the key is absent or out of range.
struct StoredKey {
    enum class Kind { Whole, Text };

    std::string_view name;
    Kind kind = Kind::Whole;
    int lowest = 0;
    int highest = 0;
    int defaultValue = 0;
    // Written to the disk with each write, so that a kill right after the click keeps it (the
    // choices whose writes are not followed by a save of their own).
    bool savedAtOnce = false;
};

// Every key the game stores, by one name each.
namespace storedKeys {

inline constexpr StoredKey kPlayerLevel{"PLAYER_LEVEL", StoredKey::Kind::Whole, 1, 35, 1};
inline constexpr StoredKey kPlayerName{"PlayerName", StoredKey::Kind::Text};
inline constexpr StoredKey kPlayerSkin{"PlayerSkin", StoredKey::Kind::Whole, 1, 7, 1, true};
inline constexpr StoredKey kIsShake{"IsShake", StoredKey::Kind::Whole, 0, 1, 1};
inline constexpr StoredKey kMusic{"music", StoredKey::Kind::Whole, 0, 1, 0, true};  // 0 on, 1 off
// 1 once the player has steered in a match: the steering hint is for new players only.
inline constexpr StoredKey kFirstHintShown{"FirstHintShown", StoredKey::Kind::Whole, 0, 1, 0};

inline constexpr StoredKey kAll[] = {kPlayerLevel, kPlayerName, kPlayerSkin, kIsShake, kMusic, kFirstHintShown};

// The choices that change how a run of matches goes or what it prints, which a recording keeps:
// the name (a missing one is drawn from the random numbers), the skin, the vibration switch and
// the rank level.
inline constexpr StoredKey kRunChoices[] = {kPlayerSkin, kIsShake, kPlayerLevel, kPlayerName};

}  // namespace storedKeys

// A whole-number key as the game uses it: absent, holding a text or out of range, its default.
struct StoredWhole {
    int value;
    std::string problem;  // why the default is used, for a line; empty when the value is
};
StoredWhole checkStored(const engine::Settings& store, const StoredKey& key);
// From the run's store; a value it cannot use is told in one line naming the file.
int readStored(const StoredKey& key);
// Tells the store which keys to save with each write.
void saveChoicesAtOnce(engine::Settings& store);
