#include "engine/settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

using nlohmann::json;

// The store holds a few keys; a file this large is not ours.
constexpr off_t kMaxFileBytes = 1 << 20;
// Waits after the first failed saves in a row; after those, one attempt a minute.
constexpr std::chrono::seconds kRetryDelays[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                 std::chrono::seconds(4)};
constexpr std::chrono::seconds kSlowRetry(60);

std::string errorText(int error) { return std::strerror(error); }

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
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                file.state = FileText::State::Unreadable;
                file.problem = errorText(errno);
                break;
            }
            file.text.append(buffer, static_cast<std::size_t>(n));
            if (file.text.size() > static_cast<std::size_t>(kMaxFileBytes)) {
                file.tooLarge = true;
                break;
            }
        }
    }
    ::close(fd);
    return file;
}

// The exact text of each member's value in a JSON object that has parsed already, so that what
// the store cannot mean goes back to the file as it came (1e400 would come back as null, and a
// 30-digit integer rounded, from the parsed value).
std::map<std::string, std::string, std::less<>> memberTexts(std::string_view text) {
    std::map<std::string, std::string, std::less<>> out;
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
        if (i >= text.size() || text[i] != '"') break;
        const std::size_t keyStart = i;
        skipString();
        if (i > text.size()) break;
        const json key = json::parse(text.substr(keyStart, i - keyStart), nullptr, false);
        skipSpace();
        if (i >= text.size() || text[i] != ':' || !key.is_string()) break;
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
        out[key.get<std::string>()] = std::string(text.substr(valueStart, std::min(i, text.size()) - valueStart));
        skipSpace();
        if (i < text.size() && text[i] == ',') ++i;
    }
    return out;
}

std::string jsonText(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }

bool writeWholeFile(const std::filesystem::path& path, const std::string& text, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// The rename is only durable once the folder that holds the name is on the disk too.
bool syncFolder(const std::filesystem::path& folder, int& error) {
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

std::filesystem::path Settings::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "bumper";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "bumper";
    return std::filesystem::current_path() / ".bumper";
}

std::optional<std::string> Settings::unusableDataDir(const std::filesystem::path& dir) {
    if (dir.empty()) return "no folder named";
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) return "not a folder";
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot be made (" + ec.message() + ")";
    // Permission bits say too little (root, read-only mounts): a file is made and taken away.
    const std::filesystem::path probe = dir / (".write-check-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot be written in (" + errorText(errno) + ")";
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

void Settings::reset() {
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
    const FileText read = readFile(file);
    if (read.state == FileText::State::Missing) return;
    if (read.state == FileText::State::Unreadable) {
        heldBack_ = true;
        log::error(file.string() + ": the settings file cannot be read (" + read.problem +
                   "); using defaults for this run, and it is not saved over");
        return;
    }

    const ParsedJson parsed = read.tooLarge ? ParsedJson{} : parseJson(read.text);
    if (!parsed.value.is_object()) {
        const std::filesystem::path aside = file.string() + ".corrupt";
        std::error_code ec;
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            heldBack_ = true;
            log::error(file.string() + ": the settings file is corrupt and cannot be kept aside (" + ec.message() +
                       "); using defaults for this run, and it is not saved over");
        } else {
            log::error(file.string() + ": the settings file is corrupt; kept as " + aside.string() +
                       ", using defaults");
        }
        return;
    }

    const auto texts = memberTexts(read.text);
    std::vector<std::string> foreign;
    for (auto it = parsed.value.begin(); it != parsed.value.end(); ++it) {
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
    std::string line = file.string() + ": ";
    for (std::size_t i = 0; i < std::min(foreign.size(), kNamed); ++i) line += (i ? ", " : "") + foreign[i];
    if (foreign.size() > kNamed) line += " and " + std::to_string(foreign.size() - kNamed) + " more keys";
    line += foreign.size() == 1
                ? ", which is neither an integer of 32 bits nor a text: it reads as its default and is kept"
                : ", which are neither integers of 32 bits nor texts: they read as their defaults and are kept";
    log::error(line);
}

bool Settings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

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
    markDirty();
}

void Settings::setString(std::string_view key, std::string value) {
    values_[std::string(key)] = std::move(value);
    markDirty();
}

void Settings::deleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        markDirty();
    }
}

void Settings::markDirty() {
    const Clock::time_point now = now_();
    if (!dirty_) firstUnsavedWrite_ = now;
    if (failures_ > 0 && !changeSinceFailure_) changeSinceFailure_ = now;
    dirty_ = true;
}

bool Settings::save() {
    if (!file_) {
        dirty_ = false;
        return true;
    }
    if (heldBack_) {
        // The line at open() said why; the player hears of it once there is a choice to lose.
        if (dirty_ && !toldPlayer_) {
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
    text += values_.empty() ? "}\n" : "\n}\n";

    if (const std::optional<std::string> problem = write(text)) {
        failed(*problem);
        return false;
    }
    dirty_ = false;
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
    const std::filesystem::path temp = file_->string() + ".tmp";
    int error = 0;
    // Only a file of our own is cleared away, never a folder that stands in the way.
    if (!writeWholeFile(temp, text, error)) {
        ::unlink(temp.c_str());
        return "cannot write " + temp.string() + " (" + errorText(error) + ")";
    }
    std::filesystem::rename(temp, *file_, ec);
    if (ec) {
        ::unlink(temp.c_str());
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
    changeSinceFailure_.reset();
    if (reportedFailures_.insert(problem).second)
        log::error(file_->string() + ": settings not saved: " + problem + "; trying again later");
    if (!toldPlayer_) {
        toldPlayer_ = true;
        saveFailed.emit();
    }
}

Settings::Clock::time_point Settings::nextAttempt() const {
    if (failures_ == 0) return firstUnsavedWrite_ + autosaveDelay_;
    const std::size_t retry = static_cast<std::size_t>(failures_ - 1);
    Clock::time_point due = lastFailure_ + (retry < std::size(kRetryDelays) ? kRetryDelays[retry] : kSlowRetry);
    // A new choice is worth another try at the usual pace.
    if (changeSinceFailure_) due = std::min(due, *changeSinceFailure_ + autosaveDelay_);
    return due;
}

void Settings::tick() {
    if (dirty_ && !heldBack_ && now_() >= nextAttempt()) save();
}

void Settings::flush() {
    if (dirty_) save();
}

}  // namespace engine
