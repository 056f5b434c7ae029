/*
 * Walks text one character at a time: each public function steps by characterBytes(), which takes
 * the expected length from the lead byte but stops early at a byte that does not continue the
 * sequence. A step is at least one byte, so the loops end on any input.
 */
#include "engine/core/Utf8.h"

namespace engine::utf8 {

namespace {

std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A continuation byte without a lead, or a byte of 0xF8 and above, is stepped over alone.
    return 1;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes taken by the character that starts at `at`; a broken sequence ends at its first bad byte.
std::size_t characterBytes(std::string_view text, std::size_t at) {
    const std::size_t expected = sequenceLength(static_cast<unsigned char>(text[at]));
    std::size_t taken = 1;
    while (taken < expected && at + taken < text.size() && isContinuation(static_cast<unsigned char>(text[at + taken])))
        ++taken;
    return taken;
}

}  // namespace

std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += characterBytes(text, at)) ++count;
    return count;
}

std::string prefix(std::string_view text, std::size_t characters) {
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < characters && end < text.size(); ++taken) end += characterBytes(text, end);
    return std::string(text.substr(0, end));
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = characterBytes(text, at);
        const auto lead = static_cast<unsigned char>(text[at]);
        // E2 82 41 gives n = 2 where 3 were expected, so both bytes become one U+FFFD and 41 is
        // read next.
        if (n != sequenceLength(lead) || (n == 1 && lead >= 0x80)) {
            out.push_back(U'\uFFFD');
        } else {
            // The lead keeps its low bits and each following byte adds six: E2 82 AC gives 0x2,
            // 0x82, 0x20AC.
            char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
            for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
            out.push_back(c);
        }
        at += n;
    }
    return out;
}

}  // namespace engine::utf8
