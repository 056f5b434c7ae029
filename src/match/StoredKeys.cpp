/*
 * Reads whole-number settings so that callers always get a value within the key's range or its
 * default. checkStored decides and words the problem without logging, and readStored adds the
 * source and logs it.
 */
#include "match/StoredKeys.h"

#include "engine/core/Log.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"

StoredWhole checkStored(const engine::Settings& store, const StoredKey& key) {
    using Holds = engine::Settings::Holds;
    const std::string range = std::to_string(key.lowest) + " to " + std::to_string(key.highest);
    const std::string use = "; using " + std::to_string(key.defaultValue);
    // The stored type is settled first, so getInt below runs only on a whole number.
    switch (store.holds(key.name)) {
        // A value the store cannot mean was told about as the file was read.
        case Holds::Nothing:
        case Holds::Foreign: return {key.defaultValue, ""};
        case Holds::Text:
            return {key.defaultValue, std::string(key.name) + " holds a text, not a whole number from " + range + use};
        case Holds::Int: break;
    }
    const int value = store.getInt(key.name);
    if (value >= key.lowest && value <= key.highest) return {value, ""};
    // Out of range means the default, not the nearest bound: 9 for PlayerSkin, whose range is 1 to
    // 7, gives 1.
    return {key.defaultValue, std::string(key.name) + " " + std::to_string(value) + " is outside " + range + use};
}

int readStored(const StoredKey& key) {
    const engine::Settings& store = engine::Engine::current().settings();
    const StoredWhole read = checkStored(store, key);
    if (!read.problem.empty())
        engine::log::error((store.file() ? store.file()->string() : std::string("settings")) + ": " + read.problem);
    return read.value;
}

void saveChoicesAtOnce(engine::Settings& store) {
    // Keys without the flag are left as the store has them.
    for (const StoredKey& key : storedKeys::kAll)
        if (key.savedAtOnce) store.saveWithEachWrite(key.name);
}
