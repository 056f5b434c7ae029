#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

namespace log {
void info(std::string_view line);
void error(std::string_view line);
// Whether info lines are written out (a quiet run writes errors only); captures record them all.
void setInfoShown(bool shown);
}  // namespace log

// Records every log line written while it is alive, so a test can compare lines exactly.
// Captures nest: the innermost one records.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<std::string> texts() const;
    std::vector<std::string> errors() const;
    std::vector<std::string> infos() const;
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    friend void writeLogLine(LogLevel, std::string_view);
    std::vector<Line> lines_;
    LogCapture* outer_;
};

}  // namespace engine
