#pragma once

#include <cstdio>
#include <string>

// "U+4E00 U+0041 " for a failure message that shows which characters a font lacks.
inline std::string codePoints(const std::u32string& s) {
    std::string out;
    char buffer[16];
    for (char32_t c : s) {
        std::snprintf(buffer, sizeof buffer, "U+%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}
