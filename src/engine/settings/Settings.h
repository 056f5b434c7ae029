#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// The player's stored choices: integers and strings by key, kept in one small JSON file in the
// user's data folder. Writes reach the disk on save(), or by themselves within about a second,
// at normal exit and when the app goes to the background, so a choice survives a later kill.
// The store is process-wide; until open() is called it lives in memory only.
class Settings {
public:
    static Settings& get();

    // Loads the file (a missing file is an empty store). A corrupt or unreadable file gives one
    // error line, is kept aside as "<file>.corrupt", and the store starts empty.
    void open(std::filesystem::path file);
    // Back to an empty store in memory, not tied to a file (tests).
    void reset();
    const std::optional<std::filesystem::path>& file() const { return file_; }

    // The folder for settings: $XDG_DATA_HOME/bumper, else ~/.local/share/bumper.
    static std::filesystem::path defaultDataDir();
    static constexpr const char* kFileName = "settings.json";

    bool hasKey(std::string_view key) const;
    // A key that is absent, or holds the other type, reads as the default.
    int getInt(std::string_view key, int defaultValue = 0) const;
    std::string getString(std::string_view key, std::string defaultValue = "") const;
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string value);
    void deleteKey(std::string_view key);

    // Writes the store now, atomically: a crash during a save leaves the old file whole.
    bool save();
    // Saves unsaved writes that are at least this old; called once per frame.
    void tick();
    // Saves unsaved writes now (exit, going to the background).
    void flush();
    bool hasUnsavedChanges() const { return dirty_; }

    // How old an unsaved write must be before tick() saves it.
    void setAutosaveDelay(std::chrono::milliseconds delay) { autosaveDelay_ = delay; }

private:
    Settings() = default;
    void markDirty();

    using Value = std::variant<int, std::string>;
    std::map<std::string, Value, std::less<>> values_;
    std::optional<std::filesystem::path> file_;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point firstUnsavedWrite_{};
    std::chrono::milliseconds autosaveDelay_{1000};
};

}  // namespace engine
