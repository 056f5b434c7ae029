// Whole matches through the real executable: the autopilot's runs, their summaries, their
// repetition for a seed, and recordings played back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/RunBumper.h"

namespace {

// Used with regex_match, so a line has to fit from its first character to its last. The place is
// out of 12, which ties the pattern to runs with the default number of cars, and the line must
// close with one of three endings: won, knocked out by a named car, or fell off alone.
const std::regex kMatchLine(
    R"(match +\d+  seed \d+  map\d+ +place +\d+/12  kills \d+ +\d+\.\d\d s  level \d+ -> \d+  (won|knocked out by .+|fell off alone))");

// gtest builds a new fixture for each test, so no test shares its RunBumper with another. Calling
// it runs the game with the given arguments and gives back the exit code, the standard output and
// the log.
class MatchRunTest : public ::testing::Test {
protected:
    RunBumper bumper{"bumper_match_run"};
};

TEST_F(MatchRunTest, EachMatchPrintsALineAndTheRunItsTotals) {
    const RunBumper::Result run = bumper("--headless --matches 3 --seed 5");
    ASSERT_EQ(run.code, 0) << run.log;
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 4u) << run.out;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::regex_match(lines[static_cast<std::size_t>(i)], kMatchLine))
            << lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].rfind("match    " + std::to_string(i + 1) + "  seed 5  ", 0), 0u);
    }
    EXPECT_EQ(lines[3].rfind("total 3 matches  seed 5  wins ", 0), 0u) << lines[3];
}

// The same seed twice: the same lines and the same log, byte for byte; another seed, another run.
TEST_F(MatchRunTest, ASeededRunRepeatsItselfExactly) {
    const RunBumper::Result first = bumper("--headless --matches 2 --seed 9");
    const RunBumper::Result second = bumper("--headless --matches 2 --seed 9");
    ASSERT_EQ(first.code, 0) << first.log;
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.log, second.log);
    // The first match's line past its seed.
    auto played = [](const RunBumper::Result& r) { return r.lines().at(0).substr(r.lines().at(0).find("  map")); };
    // The cut drops the seed from the comparison. With it left in, "seed 10" against "seed 9"
    // would make the lines differ even if both matches had played out alike.
    EXPECT_NE(played(bumper("--headless --matches 1 --seed 10")), played(first));
}

// Workers play each match alone, as a run of one match with its own seed does; how many there
// are changes nothing that is printed, the log included.
TEST_F(MatchRunTest, MatchesOnWorkersPrintTheSameWhateverTheirNumber) {
    for (const char* form : {"", " --json"}) {
        SCOPED_TRACE(form);
        const std::string args = std::string("--headless --matches 4 --seed 30") + form;
        const RunBumper::Result one = bumper(args + " --jobs 1");
        const RunBumper::Result three = bumper(args + " --jobs 3");
        ASSERT_EQ(one.code, 0) << one.log;
        ASSERT_EQ(three.code, 0) << three.log;
        EXPECT_EQ(one.out, three.out);
        EXPECT_EQ(one.log, three.log);
        ASSERT_EQ(one.lines().size(), 5u) << one.out;
        const RunBumper::Result alone = bumper(std::string("--headless --matches 1 --seed 32") + form);
        std::string third = one.lines().at(2), first = alone.lines().at(0);
        if (*form) {
            EXPECT_EQ(nlohmann::json::parse(third).at("match"), 3);
            third.erase(0, third.find(",\"seed\""));
            first.erase(0, first.find(",\"seed\""));
        } else {
            EXPECT_EQ(third.rfind("match    3  seed 32  ", 0), 0u) << third;
            third.erase(0, third.find("  seed"));
            first.erase(0, first.find("  seed"));
        }
        EXPECT_EQ(third, first);
    }
    EXPECT_NE(bumper("--matches 2 --jobs 2").code, 0);  // workers play headless only
}

TEST_F(MatchRunTest, JsonLinesCarryTheSameMatches) {
    const RunBumper::Result text = bumper("--headless --matches 2 --seed 12");
    const RunBumper::Result json = bumper("--headless --matches 2 --seed 12 --json");
    ASSERT_EQ(json.code, 0) << json.log;
    const std::vector<std::string> lines = json.lines(), textLines = text.lines();
    ASSERT_EQ(lines.size(), 3u) << json.out;
    int wins = 0;
    for (int i = 0; i < 2; ++i) {
        const auto m = nlohmann::json::parse(lines[static_cast<std::size_t>(i)], nullptr, false);
        ASSERT_TRUE(m.is_object()) << lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(m.at("match"), i + 1);
        EXPECT_EQ(m.at("seed"), 12);
        EXPECT_EQ(m.at("cars"), 12);
        const std::string& line = textLines[static_cast<std::size_t>(i)];
        EXPECT_NE(line.find("  " + m.at("island").get<std::string>() + " "), std::string::npos) << line;
        EXPECT_NE(line.find("place " + std::string(m.at("place").get<int>() < 10 ? " " : "") +
                            std::to_string(m.at("place").get<int>()) + "/12"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("kills " + std::to_string(m.at("kills").get<int>())), std::string::npos) << line;
        EXPECT_NE(line.find("level " + std::to_string(m.at("levelBefore").get<int>()) + " -> " +
                            std::to_string(m.at("levelAfter").get<int>())),
                  std::string::npos)
            << line;
        const std::string knocker = m.at("knockedOutBy");
        if (!knocker.empty()) {
            EXPECT_NE(line.find("knocked out by " + knocker), std::string::npos) << line;
        }
        wins += m.at("place") == 1;
    }
    const auto total = nlohmann::json::parse(lines[2], nullptr, false);
    ASSERT_TRUE(total.contains("total")) << lines[2];
    EXPECT_EQ(total["total"].at("matches"), 2);
    EXPECT_EQ(total["total"].at("wins"), wins);
}

// A player's run as a file: played back, it comes to the same matches and the same log.
TEST_F(MatchRunTest, ARecordedRunReplaysToTheSameSummaryAndLog) {
    const std::string file = bumper.file("run.jsonl");
    const RunBumper::Result recorded = bumper("--headless --matches 2 --seed 21 --record " + file);
    ASSERT_EQ(recorded.code, 0) << recorded.log;
    // Neither the seed nor the number of matches is given again, so both have to come from the
    // recording.
    const RunBumper::Result replayed = bumper("--headless --replay " + file);
    ASSERT_EQ(replayed.code, 0) << replayed.log;
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(replayed.log, recorded.log);
    EXPECT_EQ(replayed.lines().size(), 3u);
}

// The header names the game that recorded it and its language; another version's recording
// still plays, with one line that says so.
TEST_F(MatchRunTest, ARecordingNamesItsVersionAndLanguageAndAnotherVersionsWarnsOnce) {
    const std::string file = bumper.file("en.jsonl");
    const RunBumper::Result recorded = bumper("--headless --matches 1 --seed 5 --lang en --record " + file);
    ASSERT_EQ(recorded.code, 0) << recorded.log;
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    nlohmann::json header = nlohmann::json::parse(first);
    const std::string version = bumper("--version").out;
    EXPECT_EQ("bumper " + header.value("game", "") + "\n", version);
    EXPECT_EQ(header.value("language", ""), "en");

    EXPECT_EQ(bumper("--headless --replay " + file).log, recorded.log) << "the same version says nothing more";
    header["game"] = "0.9.0";
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(file) << header.dump() << "\n" << rest;
    const RunBumper::Result replayed = bumper("--headless --replay " + file);
    ASSERT_EQ(replayed.code, 0) << replayed.log;
    EXPECT_EQ(replayed.out, recorded.out);
    const std::string warning = file + " was recorded by bumper 0.9.0, and this is " +
                                version.substr(7, version.size() - 8) + ": it may play out otherwise\n";
    EXPECT_EQ(replayed.log, warning + recorded.log);
}

// A player's run in the window (drawn, with its own screen size) is the same run headless. A
// short match: two computer cars on an island that shrinks from the start.
TEST_F(MatchRunTest, ARunRecordedInTheWindowReplaysHeadless) {
    const std::string file = bumper.file("window.jsonl");
    const RunBumper::Result recorded = bumper(
        "--matches 1 --seed 8 --no-vsync --size 160x90 --set enemyCout=2 --set timeStartToScaleMap=0 --record " + file);
    ASSERT_EQ(recorded.code, 0) << recorded.log;
    const RunBumper::Result replayed = bumper("--headless --replay " + file);
    ASSERT_EQ(replayed.code, 0) << replayed.log;
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(replayed.lines().size(), 2u) << replayed.out;
    EXPECT_NE(replayed.out.find("/3  kills"), std::string::npos) << "the tuning came with the recording";
}

// The matches end the run before any frame count would: the picture of the last frame is kept.
TEST_F(MatchRunTest, AWindowedRunOfMatchesLeavesItsScreenshot) {
    const std::string shot = bumper.file("last.png");
    const RunBumper::Result run = bumper(
        "--matches 1 --seed 8 --size 160x90 --set enemyCout=2 --set timeStartToScaleMap=0 "
        "--frames 100000 --screenshot " +
        shot);
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.lines().size(), 2u) << run.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(shot)) << run.log;
}

TEST_F(MatchRunTest, AMalformedReplayIsRefusedWithOneLine) {
    const std::string file = bumper.file("bad.jsonl");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the game opens it. The first line is a good header; the second has a frame but no event.
    std::ofstream(file) << "{\"bumper-replay\": 1, \"seed\": 1, \"screen\": [1280, 720]}\n{\"frame\": 3}\n";
    const RunBumper::Result run = bumper("--headless --replay " + file);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.log, file + ":2: an event line needs \"event\"\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(bumper("--headless --replay " + bumper.file("none.jsonl")).code, 2);
}

std::string replayData(const std::string& name) { return std::string(BUMPER_TEST_DATA_DIR) + "/replays/" + name; }

// What a replay leaves out or overrides is told, one line each, and the rest plays.
TEST_F(MatchRunTest, AReplayTellsWhatOfItsTuningItCannotUse) {
    const std::string file = replayData("bad-tuning.jsonl");
    const RunBumper::Result run = bumper("--headless --replay " + file);
    ASSERT_EQ(run.code, 0) << run.log;
    const std::string recorded = file + ": the recorded tuning ";
    for (const std::string& line :
         {recorded + "'enemyCout=many': enemyCout takes a whole number from 0 to 11; played without it",
          recorded + "'speed=2' names no tuning constant; played without it",
          recorded + "'enemyCout=99': enemyCout takes a whole number from 0 to 11; using 11"})
        EXPECT_NE(run.log.find("[error] " + line + "\n"), std::string::npos) << line << "\n" << run.log;
}

TEST_F(MatchRunTest, ASetThatTheRecordingOverridesIsTold) {
    const std::string file = bumper.file("tuned.jsonl");
    ASSERT_EQ(bumper("--headless --matches 1 --frames 5 --set enemyCout=2 --record " + file).code, 0);
    const RunBumper::Result run = bumper("--headless --replay " + file + " --set enemyCout=5 --set R=1");
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("[error] --set enemyCout=5 gives way to the recording's 2\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("--set R="), std::string::npos) << "a --set the recording has not stays";
}

TEST_F(MatchRunTest, AReplayWhoseLastLineIsTornPlaysTheRest) {
    const std::string file = replayData("torn-last-line.jsonl");
    const RunBumper::Result run = bumper("--headless --replay " + file);
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find(file + ":4: the last line is cut short"), std::string::npos) << run.log;
    EXPECT_EQ(run.lines().size(), 1u) << "the totals of no match: " << run.out;
}

// Texts from a replay reach the log escaped: a newline in a key's name stays in its line, and a
// terminal's codes never reach the terminal.
TEST_F(MatchRunTest, TextsFromAReplayCannotForgeLogLinesOrReachTheTerminal) {
    const std::string forged = replayData("forged-line.jsonl");
    const RunBumper::Result left = bumper("--headless --replay " + forged);
    ASSERT_EQ(left.code, 0) << left.log;
    EXPECT_NE(left.log.find("[error] " + forged + ":1: unknown key \"x\\n[error] forged\" left out\n"),
              std::string::npos)
        << left.log;
    EXPECT_EQ(left.log.find("\n[error] forged"), std::string::npos) << left.log;

    const std::string codes = replayData("escape-codes.jsonl");
    const RunBumper::Result refused = bumper("--headless --replay " + codes);
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.log, codes + ":2: unknown event \"\\x1b[2J\\x1b]0;owned\\x07\"\n");
}

// Without computer cars a match cannot end (practice): a run of them ends each at the stall limit
// with one line, and goes on; in a window the match says so as it begins.
TEST_F(MatchRunTest, MatchesWithoutComputerCarsEndAtTheStallLimitWithOneLineEach) {
    const RunBumper::Result run = bumper("--headless --matches 2 --seed 1 --set enemyCout=0");
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.lines().size(), 1u) << "the totals alone: " << run.out;
    const std::string line = " has no computer cars and cannot end: it ends after 900 s of game time\n";
    EXPECT_NE(run.log.find("[info] match 1" + line + "[info] match 2" + line), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("neither begun nor ended"), std::string::npos) << run.log;

    // Recorded, the window steps 1/60 s a frame: the match begins by frame 200 however fast it draws.
    const RunBumper::Result window =
        bumper("--matches 1 --frames 400 --seed 1 --size 160x90 --no-vsync --set enemyCout=0 --record " +
               bumper.file("practice.jsonl"));
    EXPECT_EQ(window.code, 0) << window.log;
    EXPECT_NE(window.log.find(
                  "[error] enemyCout is 0: without computer cars this match cannot end (close the window to stop)\n"),
              std::string::npos)
        << window.log;
}

// The header keeps the choices the run used: a skin stored as a text, a vibration of 2 and a
// level past the tiers are recorded as the defaults the game took, not as what the file held.
TEST_F(MatchRunTest, ARecordingHoldsTheStoredChoicesTheRunUsed) {
    const std::filesystem::path dir = bumper.file("data");
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(BUMPER_TEST_DATA_DIR) + "/settings/choices-out-of-use.json",
                               dir / "settings.json");
    const std::string file = bumper.file("choices.jsonl");
    const RunBumper::Result run =
        bumper("--headless --matches 1 --frames 5 --data-dir " + dir.string() + " --record " + file);
    ASSERT_EQ(run.code, 0) << run.log;
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    const nlohmann::json settings = nlohmann::json::parse(first)["settings"];
    EXPECT_EQ(settings,
              nlohmann::json::parse(R"({"IsShake": 1, "PLAYER_LEVEL": 1, "PlayerName": "名字", "PlayerSkin": 1})"))
        << first;
}

// A run cut short by --frames still exits with 0 and prints its total. The unfinished match gets
// no line and is not counted.
TEST_F(MatchRunTest, FramesEndARunOfMatchesWhenTheyComeFirst) {
    const RunBumper::Result run = bumper("--headless --matches 50 --frames 300 --seed 3 --report-memory");
    ASSERT_EQ(run.code, 0) << run.log;
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0].rfind("total 0 matches  seed 3", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("  peak rss "), std::string::npos) << lines[0];
}

TEST_F(MatchRunTest, BadRunOptionsAreRefused) {
    for (const char* args :
         {"--matches", "--matches 0", "--matches x", "--record", "--replay", "--record a --replay b"}) {
        const RunBumper::Result run = bumper(std::string("--headless ") + args);
        EXPECT_EQ(run.code, 2) << args << ": " << run.log;
    }
}

}  // namespace
