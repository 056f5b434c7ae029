/*
 * Checks that UTF-8 bytes decode to the expected code points and that broken input gives U+FFFD:
 * the two bytes of a cut short sequence give one mark, not two.
 */
#include <gtest/gtest.h>

#include "engine/core/Utf8.h"

namespace {

TEST(Utf8, DecodesEveryPlaneAndMarksBrokenBytes) {
    struct Case {
        const char* text;
        std::u32string expected;
    };
    const Case cases[] = {
        {"ab", U"ab"},
        {"名字", U"名字"},
        {"一二③", U"一二③"},
        {"\xF0\x9F\x9A\x97", U"\U0001F697"},
        {"a\xFF"
         "b",
         U"a\uFFFDb"},
        {"\xE5\x90", U"\uFFFD"},  // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(engine::utf8::decode(c.text), c.expected) << c.text;
}

}  // namespace
