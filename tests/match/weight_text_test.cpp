/*
 * Checks that a float weight is written without an exponent and rounded to seven significant
 * digits, so 12345678 becomes "12345680" with a zero filling the last place.
 */
#include <gtest/gtest.h>

#include "match/WeightText.h"

TEST(WeightText, PlainDecimalsWithSevenDigitsAtMostAndNoTrailingZeros) {
    const struct {
        float weight;
        const char* text;
    } cases[] = {
        {1.0f, "1"},
        {2.5f, "2.5"},
        {1.1f, "1.1"},
        {0.0f, "0"},
        {13.0f, "13"},
        {3.333333f, "3.333333"},
        {12345678.0f, "12345680"},
        {0.00001f, "0.00001"},
        {-2.5f, "-2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(weightText(c.weight), c.text) << c.weight;
}
