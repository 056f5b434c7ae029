#include "engine/settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool writeWholeFile(const std::filesystem::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

}  // namespace

Settings& Settings::get() {
    static Settings settings;
    return settings;
}

std::filesystem::path Settings::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "bumper";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "bumper";
    return std::filesystem::current_path() / ".bumper";
}

void Settings::reset() {
    values_.clear();
    file_.reset();
    dirty_ = false;
}

void Settings::open(std::filesystem::path file) {
    reset();
    file_ = file;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;

    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const nlohmann::json data = in ? nlohmann::json::parse(buffer.str(), nullptr, false) : nlohmann::json(nlohmann::json::value_t::discarded);
    if (!data.is_object()) {
        const std::filesystem::path aside = file.string() + ".corrupt";
        std::filesystem::rename(file, aside, ec);
        log::error(file.string() + ": settings file is corrupt or unreadable; kept as " + aside.string() +
                   ", using defaults");
        return;
    }
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (it->is_number_integer()) values_[it.key()] = it->get<int>();
        else if (it->is_string()) values_[it.key()] = it->get<std::string>();
    }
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
    if (!dirty_) firstUnsavedWrite_ = std::chrono::steady_clock::now();
    dirty_ = true;
}

bool Settings::save() {
    if (!file_) {
        dirty_ = false;
        return true;
    }
    nlohmann::json data = nlohmann::json::object();
    for (const auto& [key, value] : values_)
        std::visit([&](const auto& v) { data[key] = v; }, value);
    // Text that is not valid UTF-8 is stored with replacement characters rather than lost.
    const std::string text = data.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::error_code ec;
    std::filesystem::create_directories(file_->parent_path(), ec);
    const std::filesystem::path temp = file_->string() + ".tmp";
    if (!writeWholeFile(temp, text)) {
        log::error(file_->string() + ": cannot write settings");
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, *file_, ec);
    if (ec) {
        log::error(file_->string() + ": cannot replace settings file: " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    dirty_ = false;
    return true;
}

void Settings::tick() {
    if (dirty_ && std::chrono::steady_clock::now() - firstUnsavedWrite_ >= autosaveDelay_) save();
}

void Settings::flush() {
    if (dirty_) save();
}

}  // namespace engine
