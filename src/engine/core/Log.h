#pragma once

#include <cstddef>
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

// A line is written at most this long; what is left over is cut, with a marker that says so.
constexpr std::size_t kMostLineBytes = 4096;
// The line as the log writes it: a text from a file cannot forge a second line or reach the
// terminal as its codes. Printable UTF-8 (Chinese too) stays as it is; control characters become
// \n, \r, \t or \xHH (\u00HH for the C1 controls), bytes that are not UTF-8 \xHH, and a line
// longer than kMostLineBytes ends in "... (N more bytes cut)".
std::string printable(std::string_view line);
}  // namespace log

// Records every log line written while it is alive, as it is written (log::printable), so a test
// can compare lines exactly.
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
