#include "engine/settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <nlohmann/json.hpp>

#include "engine/assets/private/JsonText.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

using nlohmann::json;

// Each save's temporary file is the settings file's name, this and six letters of its own.
constexpr const char* kTempMark = ".tmp-";

// The store holds a few keys; a file this large is not ours.
constexpr off_t kMaxFileBytes = 1 << 20;
// Waits after the first failed saves in a row; after those, one attempt a minute.
constexpr std::chrono::seconds kRetryDelays[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                 std::chrono::seconds(4)};
constexpr std::chrono::seconds kSlowRetry(60);

std::string errorText(int error) { return std::strerror(error); }

// The state decides what open() does: Missing starts empty, Unreadable leaves the file in place
// and blocks saving, and Read with tooLarge set is handled as corrupt.
struct FileText {
    enum class State { Missing, Read, Unreadable } state = State::Missing;
    std::string text;
    std::string problem;  // why it cannot be read
    bool tooLarge = false;
};

FileText readFile(const std::filesystem::path& path) {
    FileText file;
    // Not blocking: a pipe in place of the file would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A data folder that is not a folder holds no settings either; saving will say so.
        if (errno == ENOENT || errno == ENOTDIR) return file;
        file.state = FileText::State::Unreadable;
        file.problem = errorText(errno);
        return file;
    }
    struct stat info {};
    // O_NONBLOCK lets a pipe or device open, so anything but a regular file is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.state = FileText::State::Unreadable;
        file.problem = "it is not a file";
    } else if (info.st_size > kMaxFileBytes) {
        file.state = FileText::State::Read;
        file.tooLarge = true;
    } else {
        file.state = FileText::State::Read;
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            // A signal interrupted the read before it got any data; nothing is lost by asking
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                file.state = FileText::State::Unreadable;
                file.problem = errorText(errno);
                break;
            }
            file.text.append(buffer, static_cast<std::size_t>(n));
            // Checked again while reading, because the file can grow after fstat gave its size.
            if (file.text.size() > static_cast<std::size_t>(kMaxFileBytes)) {
                file.tooLarge = true;
                break;
            }
        }
    }
    ::close(fd);
    return file;
}

// The members of a JSON object as they stand in its text: each key's text (a JSON string) and
// its value's exact text, so that what the store cannot mean goes back to the file as it came
// (1e400 would come back as null, and a 30-digit integer rounded, from the parsed value), and so
// that an object one of whose values the parser refuses still gives its other keys.
struct MemberTexts {
    std::vector<std::pair<std::string, std::string>> members;
    bool whole = false;  // the text is one object, closed, with nothing after it
};

MemberTexts scanMembers(std::string_view text) {
    MemberTexts out;
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i])) ++i;
    };
    auto skipString = [&] {
        for (++i; i < text.size() && text[i] != '"'; ++i)
            if (text[i] == '\\') ++i;
        ++i;
    };
    skipSpace();
    if (i >= text.size() || text[i] != '{') return out;
    ++i;
    for (;;) {
        skipSpace();
        if (i < text.size() && text[i] == '}' && out.members.empty()) break;
        if (i >= text.size() || text[i] != '"') return out;
        const std::size_t keyStart = i;
        skipString();
        if (i > text.size()) return out;
        const std::string_view key = text.substr(keyStart, i - keyStart);
        skipSpace();
        if (i >= text.size() || text[i] != ':') return out;
        ++i;
        skipSpace();
        const std::size_t valueStart = i;
        for (int depth = 0; i < text.size();) {
            const char c = text[i];
            if (c == '"') {
                skipString();
                if (depth == 0) break;
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}' || isSpace(c))) break;
            ++i;
            if (c == '[' || c == '{') ++depth;
            else if ((c == ']' || c == '}') && --depth == 0) break;
        }
        if (i > text.size()) return out;
        out.members.emplace_back(key, text.substr(valueStart, i - valueStart));
        skipSpace();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (i < text.size() && text[i] == '}') break;
        return out;
    }
    ++i;
    skipSpace();
    out.whole = i == text.size();
    return out;
}

std::optional<std::string> keyOf(const std::string& keyText) {
    const ParsedJson key = parseJson(keyText);
    if (!key.value.is_string()) return std::nullopt;
    return key.value.get<std::string>();
}

std::map<std::string, std::string, std::less<>> memberTexts(std::string_view text) {
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& [keyText, valueText] : scanMembers(text).members)
        if (const std::optional<std::string> key = keyOf(keyText)) out[*key] = valueText;
    return out;
}

// Quotes and escapes a text. With its default error handler dump() would throw on invalid UTF-8.
std::string jsonText(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }

bool writeAll(int fd, const std::string& text, int& error) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// A temporary file of this save's own beside `file`, written whole and synced; its name, or
// nothing with the error.
std::optional<std::filesystem::path> writeTemp(const std::filesystem::path& file, const std::string& text, int& error) {
    std::string name = file.string() + kTempMark + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    bool written = ::fchmod(fd, 0644) == 0 || (error = errno, false);
    written = written && writeAll(fd, text, error);
    if (::close(fd) != 0 && written) {
        error = errno;
        written = false;
    }
    if (!written) {
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return std::filesystem::path(name);
}

// The rename is only durable once the folder that holds the name is on the disk too.
bool syncFolder(const std::filesystem::path& folder, int& error) {
#ifdef __EMSCRIPTEN__
    // In the browser the files live in memory until the page copies them to its storage.
    (void)folder;
    (void)error;
    EM_ASM({
        if (Module.bumperSaved) Module.bumperSaved();
    });
    return true;
#endif
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // Some file systems cannot sync a folder at all; they have nothing to make durable.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) error = errno;
    ::close(fd);
    return synced;
}

// What a value from the file shows of itself in a line: enough to recognise it.
std::string shortText(const std::string& text) {
    constexpr std::size_t kShown = 40;
    return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

}  // namespace

// An empty variable counts as unset. XDG_DATA_HOME wins over HOME, and with neither the data goes
// under the current directory.
std::filesystem::path Settings::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "bumper";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "bumper";
    return std::filesystem::current_path() / ".bumper";
}

// Gives the reason a folder cannot be used, or nullopt if it can. A folder that does not exist yet
// is created by the check and stays.
std::optional<std::string> Settings::unusableDataDir(const std::filesystem::path& dir) {
    if (dir.empty()) return "no folder named";
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) return "not a folder";
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot be made (" + ec.message() + ")";
    // Permission bits say too little (root, read-only mounts): a file is made and taken away.
    const std::filesystem::path probe = dir / (".write-check-" + std::to_string(::getpid()));
    // O_EXCL fails on a file that already exists, so the unlink below removes only the file made
    // here. The process id in the name keeps two running copies apart.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot be written in (" + errorText(errno) + ")";
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

Settings::~Settings() { releaseFolder(); }

void Settings::reset() {
    releaseFolder();
    values_.clear();
    file_.reset();
    dirty_ = false;
    heldBack_ = false;
    failures_ = 0;
    changeSinceFailure_.reset();
    reportedFailures_.clear();
    toldPlayer_ = false;
}

void Settings::open(std::filesystem::path file) {
    reset();
    file_ = file;
    holdFolder(file.parent_path());
    const FileText read = readFile(file);
    if (read.state == FileText::State::Missing) return;
    if (read.state == FileText::State::Unreadable) {
        heldBack_ = true;
        log::error(file.string() + ": the settings file cannot be read (" + read.problem +
                   "); using defaults for this run, and it is not saved over");
        return;
    }

    const ParsedJson parsed = read.tooLarge ? ParsedJson{} : parseJson(read.text);
    if (parsed.value.is_object()) {
        takeValues(parsed.value, memberTexts(read.text));
        return;
    }
    // One value the parser refuses costs that key, not the rank and every other choice.
    std::vector<std::string> unreadable;
    if (!read.tooLarge) {
        const MemberTexts members = scanMembers(read.text);
        if (members.whole) {
            json readable = json::object();
            std::map<std::string, std::string, std::less<>> texts;
            for (const auto& [keyText, valueText] : members.members) {
                const std::optional<std::string> key = keyOf(keyText);
                // In a list, so that it nests as deep as it would in the file it goes back to.
                const ParsedJson value = parseJson("[" + valueText + "]");
                if (key && value.value.is_array() && value.value.size() == 1) {
                    readable[*key] = value.value[0];
                    texts[*key] = valueText;
                } else {
                    unreadable.push_back(key ? "'" + *key + "'" : "a key");
                }
            }
            takeValues(readable, texts);
        }
    }
    keepAside(unreadable);
}

void Settings::keepAside(const std::vector<std::string>& unreadable) {
    std::string what = "the settings file is corrupt";
    std::string kept = "using defaults";
    if (!unreadable.empty()) {
        what = "the value of " + unreadable.front() +
               (unreadable.size() > 1 ? " and " + std::to_string(unreadable.size() - 1) + " more keys" : "") +
               " cannot be read";
        kept = "using the other keys";
    }
    // The file is another game's while it holds the folder.
    if (heldBack_) {
        log::error(file_->string() + ": " + what + "; " + kept + " for this run");
        return;
    }
    const std::filesystem::path aside = file_->string() + ".corrupt";
    std::error_code ec;
    std::filesystem::rename(*file_, aside, ec);
    if (ec) {
        heldBack_ = true;
        log::error(file_->string() + ": " + what + ", and the file cannot be kept aside (" + ec.message() + "); " +
                   kept + " for this run, and it is not saved over");
    } else {
        log::error(file_->string() + ": " + what + "; kept as " + aside.string() + ", " + kept);
    }
}

void Settings::takeValues(const nlohmann::json& object, const std::map<std::string, std::string, std::less<>>& texts) {
    std::vector<std::string> foreign;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const json& v = *it;
        if (v.is_number_integer()) {
            const bool fits = v.is_number_unsigned()
                                  ? v.get<std::uint64_t>() <= INT_MAX
                                  : v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
            if (fits) {
                values_[it.key()] = static_cast<int>(v.get<std::int64_t>());
                continue;
            }
        } else if (v.is_string()) {
            values_[it.key()] = v.get<std::string>();
            continue;
        }
        const auto text = texts.find(it.key());
        values_[it.key()] = Foreign{text != texts.end() ? text->second : v.dump()};
        foreign.push_back("'" + it.key() + "' holds " + shortText(std::get<Foreign>(values_[it.key()]).text));
    }
    if (foreign.empty()) return;
    constexpr std::size_t kNamed = 5;
    std::string line = file_->string() + ": ";
    for (std::size_t i = 0; i < std::min(foreign.size(), kNamed); ++i) line += (i ? ", " : "") + foreign[i];
    if (foreign.size() > kNamed) line += " and " + std::to_string(foreign.size() - kNamed) + " more keys";
    line += foreign.size() == 1
                ? ", which is neither an integer of 32 bits nor a text: it reads as its default and is kept"
                : ", which are neither integers of 32 bits nor texts: they read as their defaults and are kept";
    log::error(line);
}

// Two games saving into one folder lose each other's choices: the first holds the folder's lock
// for its run, and a second is told and saves nothing. The lock goes with the process, however
// it ends.
void Settings::holdFolder(const std::filesystem::path& folder) {
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that cannot be made or opened holds no settings either; saving will say so.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        folderLock_ = fd;
        clearLeftoverTemps();
        return;
    }
    const int error = errno;
    ::close(fd);
    // A file system without locks is used as before.
    if (error != EWOULDBLOCK) return;
    heldBack_ = true;
    log::error(dir.string() + ": another game is using this folder; this one keeps its settings in memory");
}

void Settings::releaseFolder() {
    if (folderLock_ >= 0) ::close(folderLock_);
    folderLock_ = -1;
}

// A save killed halfway leaves its temporary file; no one else writes here while the lock is ours.
void Settings::clearLeftoverTemps() const {
    const std::string prefix = file_->filename().string() + kTempMark;
    const std::string oldTemp = file_->filename().string() + ".tmp";
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(file_->parent_path().empty() ? "." : file_->parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if ((name.rfind(prefix, 0) == 0 || name == oldTemp) && entry.is_regular_file(ec))
            std::filesystem::remove(entry.path(), ec);
    }
}

// Also true for a Foreign value, although both getters then return the default.
bool Settings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

Settings::Holds Settings::holds(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return Holds::Nothing;
    if (std::holds_alternative<int>(it->second)) return Holds::Int;
    return std::holds_alternative<std::string>(it->second) ? Holds::Text : Holds::Foreign;
}

// Nothing is converted: a key that holds a text, such as "5", gives the default here.
int Settings::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

std::string Settings::getString(std::string_view key, std::string defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

void Settings::setInt(std::string_view key, int value) {
    values_[std::string(key)] = value;
    markDirty(key);
}

void Settings::setString(std::string_view key, std::string value) {
    values_[std::string(key)] = std::move(value);
    markDirty(key);
}

void Settings::deleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        markDirty(key);
    }
}

void Settings::markDirty(std::string_view key) {
    const Clock::time_point now = now_();
    if (!dirty_) firstUnsavedWrite_ = now;
    if (failures_ > 0 && !changeSinceFailure_) changeSinceFailure_ = now;
    dirty_ = true;
    if (file_ && !heldBack_ && savedAtOnce_.find(key) != savedAtOnce_.end()) save();
}

// Writes the whole store even when nothing is dirty. True means it is stored, or that there is no
// file to store it in; after false, dirty_ keeps its value.
bool Settings::save() {
    if (!file_) {
        dirty_ = false;
        return true;
    }
    if (heldBack_) {
        // The line at open() said why; the player hears of it once there is a choice to lose.
        if (dirty_ && !toldPlayer_) {
            // Set before the signal, so a listener that calls save() again does not set it off
            // twice.
            toldPlayer_ = true;
            saveFailed.emit();
        }
        return false;
    }
    // Text that is not valid UTF-8 is stored with replacement characters rather than lost.
    std::string text = "{";
    const char* separator = "\n";
    for (const auto& [key, value] : values_) {
        text += separator;
        text += "  " + jsonText(key) + ": ";
        if (const int* i = std::get_if<int>(&value)) text += std::to_string(*i);
        else if (const std::string* s = std::get_if<std::string>(&value)) text += jsonText(*s);
        else text += std::get<Foreign>(value).text;
        separator = ",\n";
    }
    // An empty store becomes {} on one line; otherwise the closing brace gets a line of its own.
    text += values_.empty() ? "}\n" : "\n}\n";

    if (const std::optional<std::string> problem = write(text)) {
        failed(*problem);
        return false;
    }
    dirty_ = false;
    // One success ends the run of failures, so the next failure starts again at the shortest
    // delay.
    failures_ = 0;
    changeSinceFailure_.reset();
    return true;
}

std::optional<std::string> Settings::write(const std::string& text) {
    std::error_code ec;
    std::filesystem::path folder = file_->parent_path();
    if (folder.empty()) folder = ".";
    std::filesystem::create_directories(folder, ec);
    if (ec) return "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
    int error = 0;
    const std::optional<std::filesystem::path> temp = writeTemp(*file_, text, error);
    if (!temp) return "cannot write a temporary file beside it (" + errorText(error) + ")";
    std::filesystem::rename(*temp, *file_, ec);
    if (ec) {
        ::unlink(temp->c_str());
        return "cannot replace the settings file (" + ec.message() + ")";
    }
    // The new file is in place; only its surviving a power loss is in doubt, which is told once.
    if (!syncFolder(folder, error) && reportedFailures_.insert("sync").second)
        log::error(file_->string() + ": saved, but the folder cannot be synced (" + errorText(error) + ")");
    return std::nullopt;
}

void Settings::failed(const std::string& problem) {
    ++failures_;
    lastFailure_ = now_();
    // Changes made before this attempt were part of it, so only later ones may shorten the wait.
    changeSinceFailure_.reset();
    // insert() reports whether the text is new, so the same problem is logged once however often
    // the retries hit it.
    if (reportedFailures_.insert(problem).second)
        log::error(file_->string() + ": settings not saved: " + problem + "; trying again later");
    if (!toldPlayer_) {
        toldPlayer_ = true;
        saveFailed.emit();
    }
}

// When tick() may next save. Without failures that is the autosave delay after the first unsaved
// change; otherwise it depends on the failures in a row and on whether something has changed since
// the last one.
Settings::Clock::time_point Settings::nextAttempt() const {
    if (failures_ == 0) return firstUnsavedWrite_ + autosaveDelay_;
    const std::size_t retry = static_cast<std::size_t>(failures_ - 1);
    // Failures 1, 2 and 3 wait 1, 2 and 4 s, and from the fourth on 60 s. After a fourth failure
    // at 100 s the retry is due at 160 s, but with an autosave delay of, say, 2 s, a change at 110
    // s brings it to 112 s.
    Clock::time_point due = lastFailure_ + (retry < std::size(kRetryDelays) ? kRetryDelays[retry] : kSlowRetry);
    // A new choice is worth another try at the usual pace.
    if (changeSinceFailure_) due = std::min(due, *changeSinceFailure_ + autosaveDelay_);
    return due;
}

void Settings::tick() {
    // A held-back file is left out here, since trying again could not succeed.
    if (dirty_ && !heldBack_ && now_() >= nextAttempt()) save();
}

void Settings::flush() {
    // Skips both the autosave and the retry delay. With a held-back file it still reaches save(),
    // which then tells the player if that has not happened yet.
    if (dirty_) save();
}

}  // namespace engine
