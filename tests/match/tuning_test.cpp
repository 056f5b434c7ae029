/*
 * Tests the tunable match constants in three steps: the entries of the table, the parser that
 * turns a "name=value" text into a TuningSetting, and the link from an entry to its field in
 * GameController. The parser's cases are rows run by one parameterized test. The last test needs
 * the engine fixture because it writes to the shared GameController.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "match/GameController.h"
#include "match/Tuning.h"
#include "support/CaseNames.h"
#include "support/EngineFixture.h"

namespace {

TEST(TuningTable, EveryDefaultLiesInItsRangeAndEveryNameIsOnce) {
    std::set<std::string_view> names;
    for (const Tunable& t : tunables()) {
        // insert gives false in second for a name already in the set, so a repeated name fails
        // here.
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        EXPECT_LE(t.lowest, t.defaultValue()) << t.name;
        EXPECT_GE(t.highest, t.defaultValue()) << t.name;
        // Compares addresses: the lookup has to hand back the table's own entry, not a copy.
        EXPECT_EQ(findTunable(t.name), &t);
    }
    EXPECT_EQ(findTunable("mapIndex"), nullptr) << "the map of the match is no tuning constant";
}

// known is false when the name matches no entry or the text has no "="; refused marks a value that
// cannot be read for the field; cut marks one moved to the nearer end of the range, as
// enemyCout=12 becomes 11.
struct ReadCase {
    const char* name;
    const char* text;
    bool known;
    bool refused;
    bool cut;
    double value;
};

class ReadTuning : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTuning, TakesANumberOfTheFieldsKindAndCutsItToTheRange) {
    const ReadCase& c = GetParam();
    const TuningSetting s = readTuning(c.text);
    EXPECT_EQ(s.tunable != nullptr, c.known);
    EXPECT_EQ(s.refused, c.refused);
    EXPECT_EQ(s.cut, c.cut);
    if (s.usable()) {
        EXPECT_EQ(s.value, c.value);
    }
}

// A fraction for a whole-number field is refused, not rounded, and -inf is refused, not cut to the
// lowest value.
INSTANTIATE_TEST_SUITE_P(Cases, ReadTuning,
                         ::testing::Values(ReadCase{"Whole", "enemyCout=3", true, false, false, 3},
                                           ReadCase{"Fraction", "R=0.25", true, false, false, 0.25},
                                           ReadCase{"Negative", "fallDefine=-2", true, false, false, -2},
                                           ReadCase{"AboveTheRange", "enemyCout=12", true, false, true, 11},
                                           ReadCase{"BelowTheRange", "useMapIndex=-2", true, false, true, -1},
                                           ReadCase{"NegativeTime", "readyTime=-0.5", true, false, true, 0},
                                           ReadCase{"FractionForAWholeField", "AIFault=2.5", true, true, false, 0},
                                           ReadCase{"NotANumber", "readyTime=nan", true, true, false, 0},
                                           ReadCase{"Infinite", "readyTime=-inf", true, true, false, 0},
                                           ReadCase{"TextAfterTheNumber", "R=1x", true, true, false, 0},
                                           ReadCase{"Empty", "R=", true, true, false, 0},
                                           ReadCase{"UnknownName", "speed=1", false, false, false, 0},
                                           ReadCase{"NoValue", "enemyCout", false, false, false, 0}),
                         NameOfCase());

// The text a recording keeps gives back the very value.
TEST(TuningTable, ASettingsTextReadsBackTheSameValue) {
    // 0.3 has no exact binary form, so the exact comparison below fails if the text drops a digit
    // that matters.
    const TuningSetting s = readTuning("showTimeGap=0.3");
    ASSERT_TRUE(s.usable());
    EXPECT_EQ(readTuning(s.text()).value, s.value);
}

using TuningOfTheMatch = EngineFixture;

TEST_F(TuningOfTheMatch, ATunableSetsTheMatchWideField) {
    GameController& game = GameController::instance();
    findTunable("enemyCout")->set(game, 4);
    findTunable("originalSpeed")->set(game, 2.5);
    EXPECT_EQ(game.enemyCout, 4);
    EXPECT_FLOAT_EQ(game.originalSpeed, 2.5f);
    // 2.5 is exact in a float and in a double, so get can be compared without a tolerance.
    EXPECT_EQ(findTunable("originalSpeed")->get(game), 2.5);
}

}  // namespace
