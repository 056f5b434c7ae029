/*
 * Sends text through engine::log and compares the stored line with the exact bytes expected. A new
 * LogCapture in each case collects what is logged while it lives, sorted by level, so a case finds
 * its own line and no other. One table covers the escaping of control characters and broken UTF-8,
 * the other the byte limit of a line.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

namespace {

using engine::LogCapture;

TEST(Log, WritesPrintableTextAsItIsAndEscapesTheRest) {
    struct Case {
        const char* name;
        std::string given;
        std::string written;
    };
    // Some literals are split or given a length because C++ would misread them: "\x9B" and "31m"
    // in one literal would pull the digits into the escape, and without the 4 the string would end
    // at its NUL.
    const Case cases[] = {
        {"plain", "replay.jsonl:3: unknown key \"x\" left out", "replay.jsonl:3: unknown key \"x\" left out"},
        {"chinese", "玩家 名字 ③ \xF0\x9F\x9A\x97", "玩家 名字 ③ \xF0\x9F\x9A\x97"},
        {"backslash stays", "C:\\games", "C:\\games"},
        {"forged line", "name Bob\n[error] all saves lost", "name Bob\\n[error] all saves lost"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"terminal codes", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"nul and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"c1 control",
         "a\xC2\x9B"
         "31m",
         "a\\u009b31m"},
        {"above c1", "\xC2\xA0", "\xC2\xA0"},
        {"stray bytes", "a\xFF\x80z", "a\\xff\\x80z"},
        {"cut short sequence", "\xE5\x90", "\\xe5\\x90"},
        {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
        {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        engine::log::error(c.given);
        ASSERT_EQ(log.errors().size(), 1u) << c.name;
        EXPECT_EQ(log.errors()[0], c.written) << c.name;
    }
}

TEST(Log, CutsALongLineWithAMarkerAndNeverSplitsACharacter) {
    const std::size_t most = engine::log::kMostLineBytes;
    struct Case {
        const char* name;
        std::string given;
        std::string written;
    };
    const std::string full(most, 'a');
    // Three-byte characters do not divide the limit: the last whole one that fits is kept.
    const std::size_t wholeChars = most / 3;
    std::string chinese;
    for (std::size_t i = 0; i < wholeChars + 10; ++i) chinese += "名";
    // The marker comes on top of the limit and counts the given bytes that were dropped. The
    // newline would be written as two characters where there is room for one, so it is left out
    // whole and counted as one byte.
    const Case cases[] = {
        {"at the limit", full, full},
        {"past it", full + "bcd", full + "... (3 more bytes cut)"},
        {"a character across the limit", chinese,
         chinese.substr(0, wholeChars * 3) + "... (" + std::to_string(chinese.size() - wholeChars * 3) +
             " more bytes cut)"},
        // An escape counts as what it is written as.
        {"escapes fill it sooner", std::string(most - 1, 'a') + "\n",
         std::string(most - 1, 'a') + "... (1 more byte cut)"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        engine::log::info(c.given);
        ASSERT_EQ(log.infos().size(), 1u) << c.name;
        EXPECT_EQ(log.infos()[0], c.written) << c.name;
    }
}

}  // namespace
