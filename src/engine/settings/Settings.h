#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Signal.h"

namespace engine {

// The player's stored choices: integers and strings by key, kept in one small JSON file in the
// user's data folder. Writes reach the disk on save(), or by themselves within about a second,
// at normal exit and when the app goes to the background, so a choice survives a later kill.
// One store per run, owned by the platform; until open() is called it lives in memory only.
// A store holds its file's folder for as long as it is open: a second game on the same folder
// reads the choices but keeps its own in memory, so that neither saves over the other's.
class Settings {
public:
    using Clock = std::chrono::steady_clock;

    Settings() = default;
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Loads the file (a missing file is an empty store). A file that is not a JSON object is
    // corrupt: one error line, it is kept aside as "<file>.corrupt", and the store starts empty.
    // A file that is there but cannot be read (permissions, a folder) is not corrupt: one line
    // says why, the store starts empty for this run, and nothing is saved over that file. An
    // object of which some values cannot be read (a number beyond a double, text that is not
    // UTF-8) is kept aside the same way, but its other keys are kept. While another store holds
    // the folder, one line says so and nothing is saved.
    void open(std::filesystem::path file);
    // Back to an empty store in memory, not tied to a file (tests).
    void reset();
    const std::optional<std::filesystem::path>& file() const { return file_; }

    // The folder for settings: $XDG_DATA_HOME/bumper, else ~/.local/share/bumper.
    static std::filesystem::path defaultDataDir();
    // Why a folder the player named cannot hold the settings, or nothing: it must be a folder
    // (made when missing) that this process can write in.
    static std::optional<std::string> unusableDataDir(const std::filesystem::path& dir);
    static constexpr const char* kFileName = "settings.json";

    bool hasKey(std::string_view key) const;
    // What a key holds: nothing, an integer, a text, or a value from the file the store cannot mean.
    enum class Holds { Nothing, Int, Text, Foreign };
    Holds holds(std::string_view key) const;
    // A key that is absent, or holds the other type, reads as the default. So does one that
    // holds what the store cannot mean (an integer beyond 32 bits, a fraction, a list...): the
    // file is told about in one line when it is read, and such a value is kept in the file,
    // exactly as it was written, until the key is set or deleted.
    int getInt(std::string_view key, int defaultValue = 0) const;
    std::string getString(std::string_view key, std::string defaultValue = "") const;
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string value);
    void deleteKey(std::string_view key);
    // A write of this key saves the store at once rather than within the autosave delay. Kept
    // through reset() and open(): it is what the keys are, not what they hold.
    void saveWithEachWrite(std::string_view key) { savedAtOnce_.emplace(key); }

    // Writes the store now, atomically and durably: a crash or a power loss during a save leaves
    // the old file or the new one, whole. Each save writes a temporary file of its own. A failure keeps the changes for
    // a later attempt and gives one error line per kind of failure.
    bool save();
    // Saves unsaved writes that are at least the autosave delay old; called once per frame.
    // After a failed save it tries again a few times, less and less often, then once a minute,
    // or after the next change.
    void tick();
    // Saves unsaved writes now (exit, going to the background).
    void flush();
    bool hasUnsavedChanges() const { return dirty_; }

    // The player's choices cannot be kept: the last save failed, or the file is not saved over.
    bool cannotSave() const { return failures_ > 0 || heldBack_; }
    // Saves that failed in a row; 0 again after one succeeds.
    int failedSaves() const { return failures_; }
    // The first time in a run that a save fails or is held back, so the game can tell the player.
    Signal<> saveFailed;

    // How old an unsaved write must be before tick() saves it.
    void setAutosaveDelay(std::chrono::milliseconds delay) { autosaveDelay_ = delay; }
    // The time of the store's retries (tests).
    void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

private:
    // A value from the file that the store cannot mean, as its exact text there.
    struct Foreign {
        std::string text;
    };
    using Value = std::variant<int, std::string, Foreign>;

    void markDirty(std::string_view key);
    void holdFolder(const std::filesystem::path& folder);
    void releaseFolder();
    void clearLeftoverTemps() const;
    void keepAside(const std::vector<std::string>& unreadable);
    void takeValues(const nlohmann::json& object, const std::map<std::string, std::string, std::less<>>& texts);
    std::optional<std::string> write(const std::string& text);
    void failed(const std::string& kind);
    Clock::time_point nextAttempt() const;

    std::map<std::string, Value, std::less<>> values_;
    std::optional<std::filesystem::path> file_;
    bool dirty_ = false;
    bool heldBack_ = false;  // the file could not be read, or another game holds it: not saved over
    int folderLock_ = -1;    // the open folder, locked while this store is open
    Clock::time_point firstUnsavedWrite_{};
    std::chrono::milliseconds autosaveDelay_{1000};
    int failures_ = 0;  // saves failed in a row
    Clock::time_point lastFailure_{};
    std::optional<Clock::time_point> changeSinceFailure_;
    std::set<std::string, std::less<>> reportedFailures_;
    std::set<std::string, std::less<>> savedAtOnce_;
    bool toldPlayer_ = false;
    std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
};

}  // namespace engine
