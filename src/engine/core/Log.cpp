/*
 * Sends each log line through one function that decides who gets it, makes it printable and hands
 * the same text to stderr and to the active capture. The escaping walks the line one character at
 * a time, copying well-formed UTF-8 and spelling out the rest, until the input or the length limit
 * ends. Captures form a stack through a global pointer to the innermost one, each remembering the
 * one outside it.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace engine {

namespace {
LogCapture* activeCapture = nullptr;
bool infoShown = true;

// The bytes of the well-formed UTF-8 sequence at `at` (no overlong forms, surrogates or code
// points past U+10FFFF), or 0.
std::size_t wellFormedBytes(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 are left out because they could only start overlong forms, and a lone continuation
    // byte (80 to BF) ends at 0 too.
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
        // surrogate, from U+D800 on.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else return 0;
    // The length test comes first, so a sequence cut off by the end of the text is never read past
    // it.
    if (at + n > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    return n;
}

// "\\x1b" for a byte, "\\u009b" for a C1 control.
std::string hexEscape(unsigned value, bool codePoint) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text = codePoint ? "\\u00" : "\\x";
    text += kDigits[(value >> 4) & 0xF];
    text += kDigits[value & 0xF];
    return text;
}

// What one character (or one stray byte) is written as.
std::string escapedPiece(std::string_view text, std::size_t at, std::size_t& taken) {
    taken = wellFormedBytes(text, at);
    const auto lead = static_cast<unsigned char>(text[at]);
    if (taken == 0) {
        // Only one byte is given up, so a good character right after a stray byte is still
        // recognised.
        taken = 1;
        return hexEscape(lead, false);
    }
    if (taken == 1) {
        switch (lead) {
            case '\n': return "\\n";
            case '\r': return "\\r";
            case '\t': return "\\t";
            default:
                if (lead < 0x20 || lead == 0x7F) return hexEscape(lead, false);
                return std::string(1, static_cast<char>(lead));
        }
    }
    // U+0080 to U+009F: the C1 controls, which some terminals take as escape codes.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (lead == 0xC2 && second <= 0x9F) return hexEscape(second, true);
    return std::string(text.substr(at, taken));
}

}  // namespace

void writeLogLine(LogLevel level, std::string_view line) {
    const bool shown = level == LogLevel::Error || infoShown;
    // With neither a reader nor a capture the escaping is skipped. Hidden info lines still go on
    // when a capture is active.
    if (!shown && !activeCapture) return;
    const std::string text = log::printable(line);
    const char* prefix = level == LogLevel::Info ? "[info] " : "[error] ";
    if (shown) std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    if (activeCapture) activeCapture->lines_.push_back({level, text});
}

namespace log {
std::string printable(std::string_view line) {
    // Plain ASCII of allowed length is copied whole; a tab, a control or a byte from 7F up takes
    // the slow path.
    const bool plain = line.size() <= kMostLineBytes && std::all_of(line.begin(), line.end(), [](char c) {
                           return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
                       });
    if (plain) return std::string(line);
    std::string out;
    out.reserve(std::min(line.size(), kMostLineBytes));
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t taken = 0;
        const std::string piece = escapedPiece(line, at, taken);
        // The limit counts escaped bytes and is tested per piece, so no character or escape is cut
        // in half. The marker comes on top of it.
        if (out.size() + piece.size() > kMostLineBytes) break;
        out += piece;
        at += taken;
    }
    // This counts input bytes, not escaped ones: 5000 letters keep 4096 and report 904 cut.
    const std::size_t left = line.size() - at;
    if (left > 0) out += "... (" + std::to_string(left) + (left == 1 ? " more byte cut)" : " more bytes cut)");
    return out;
}

void info(std::string_view line) { writeLogLine(LogLevel::Info, line); }
void error(std::string_view line) { writeLogLine(LogLevel::Error, line); }
void setInfoShown(bool shown) { infoShown = shown; }
}  // namespace log

// Captures must end in the reverse order of their start, as scoped locals do; otherwise the
// pointer could be set back to one already gone.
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

// Matches a whole line in its escaped form, without the level prefix; part of a line is not
// enough.
bool LogCapture::contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; });
}

}  // namespace engine
