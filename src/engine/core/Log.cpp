#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
LogCapture* activeCapture = nullptr;
bool infoShown = true;
}  // namespace

void writeLogLine(LogLevel level, std::string_view line) {
    const char* prefix = level == LogLevel::Info ? "[info] " : "[error] ";
    if (level == LogLevel::Error || infoShown)
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    if (activeCapture) activeCapture->lines_.push_back({level, std::string(line)});
}

namespace log {
void info(std::string_view line) { writeLogLine(LogLevel::Info, line); }
void error(std::string_view line) { writeLogLine(LogLevel::Error, line); }
void setInfoShown(bool shown) { infoShown = shown; }
}  // namespace log

LogCapture::LogCapture() : outer_(activeCapture) { activeCapture = this; }
LogCapture::~LogCapture() { activeCapture = outer_; }

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    for (const Line& l : lines_) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::errors() const {
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::infos() const {
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.level == LogLevel::Info) out.push_back(l.text);
    return out;
}

bool LogCapture::contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; });
}

}  // namespace engine
