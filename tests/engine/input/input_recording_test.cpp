/*
 * Tests the recording of input to a file of JSON lines, its loading, and its replay into the
 * engine's InputFeed. A header line comes first, then events in frame order, then an optional end
 * line; loading gives either a Recording or one error that starts with the file's path. The feed
 * is the shared point: it passes input on to the gestures, stamps it with the frame for an
 * attached recorder, and can be held so that only applied events get through. Files live in a
 * temporary directory that the fixture removes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/Gestures.h"
#include "engine/input/InputRecording.h"
#include "engine/run/Engine.h"
#include "support/CaseNames.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::InputEvent;
using Kind = engine::InputEvent::Kind;

class InputRecordingTest : public EngineFixture {
protected:
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which the destructor deletes whole.
    InputRecordingTest() : dir_(fs::temp_directory_path() / ("bumper_recording_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        // Both signals go into one list, so the first position heard comes from the start of a
        // swipe and later ones from its moves. The end of a swipe is not recorded.
        engine().gestures().swipe.connect([this](const engine::Gesture& g) { heard_.push_back(g.position); });
        engine().gestures().swipeStart.connect([this](const engine::Gesture& g) { heard_.push_back(g.position); });
    }
    ~InputRecordingTest() override { fs::remove_all(dir_); }

    std::string path(const std::string& name = "run.jsonl") const { return (dir_ / name).string(); }
    std::string write(const std::string& text, const std::string& name = "run.jsonl") const {
        // Binary mode keeps the newlines as given. The temporary stream closes at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    static InputEvent event(std::uint64_t frame, Kind kind, glm::vec2 p = {}, int finger = 0, std::string text = {}) {
        return InputEvent{frame, kind, finger, p, std::move(text)};
    }

    fs::path dir_;
    std::vector<glm::vec2> heard_;
};

TEST_F(InputRecordingTest, ARecordingReadsBackAsItWasWritten) {
    engine::RecordingHeader header;
    // The largest 64-bit value comes back only if the seed never passes through a signed number or
    // a double, which would round it.
    header.seed = 18446744073709551615ull;
    header.screenSize = {1920.0f, 1080.0f};
    header.settings = {{"PLAYER_LEVEL", 7}, {"PlayerName", std::string("小明 \"x\"")}};
    header.tuning = {"enemyCout=3", "R=0.25"};
    // Positions that text would round (a tenth, a tiny fraction) must come back bit for bit.
    const std::vector<InputEvent> events = {
        event(0, Kind::TouchDown, {0.1f, 719.99994f}, 3),
        event(0, Kind::TouchMove, {1e-7f, -2.5f}, 3),
        event(1, Kind::TouchUp, {640.5f, 360.25f}, 3),
        event(1, Kind::Steer, {0.70710677f, -0.70710677f}),
        event(5, Kind::PointerDown, {100.0f, 200.0f}),
        event(5, Kind::PointerMove, {101.0f, 201.0f}),
        event(6, Kind::PointerUp, {102.0f, 202.0f}),
        event(6, Kind::Confirm),
        event(7, Kind::Backspace),
        event(7, Kind::Text, {}, 0, "名字\n\"quoted\""),
        event(8, Kind::Editing, {}, 0, "ming"),
        event(8, Kind::Screen, {320.0f, 180.0f}),
    };
    std::string error;
    auto writer = engine::RecordingWriter::create(path(), header, error);
    ASSERT_TRUE(writer) << error;
    for (const InputEvent& e : events) writer->write(e);
    // The end may lie well after the last event, here frame 99 after frame 8, so that a replay can
    // cover the quiet frames too.
    writer->finish(99);

    const std::optional<engine::Recording> r = engine::Recording::load(path(), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->header.seed, header.seed);
    EXPECT_EQ(r->header.screenSize, header.screenSize);
    EXPECT_EQ(r->header.settings, header.settings);
    EXPECT_EQ(r->header.tuning, header.tuning);
    EXPECT_EQ(r->events, events);
    EXPECT_EQ(r->endFrame, 99u);
}

TEST_F(InputRecordingTest, ARunThatStopsWithoutItsEndLeavesItsEventsReadable) {
    std::string error;
    {
        // The scope destroys the writer without a call to finish, as when a run breaks off. The
        // file then has no end line, and loading reports that as an empty endFrame, not as an
        // error.
        auto writer = engine::RecordingWriter::create(path(), {}, error);
        ASSERT_TRUE(writer);
        writer->write(event(4, Kind::Confirm));
    }
    const std::optional<engine::Recording> r = engine::Recording::load(path(), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->events, std::vector<InputEvent>{event(4, Kind::Confirm)});
    EXPECT_FALSE(r->endFrame);
}

TEST_F(InputRecordingTest, MalformedFilesAreRefusedWithOneLineNamingTheLine) {
    const std::string head = R"({"bumper-replay": 1, "seed": 3, "screen": [1280, 720]})"
                             "\n";
    struct Case {
        std::string text;
        std::string error;  // after "FILE:"
    };
    // Each file has one fault, and the message must match to the letter. Limits are tried just
    // outside the range where that is cheap: frame 100000001 is one too many, and 70000 characters
    // go past the 65536 bytes of a line. The last case breaks off in the middle of the file: a
    // torn line is forgiven only at the very end, so with a whole line after it the file is
    // refused.
    const Case cases[] = {
        {"", "1: empty, no replay header"},
        {"not json\n", "1: not a JSON object"},
        {"[1, 2]\n", "1: not a JSON object"},
        {R"({"seed": 3})"
         "\n",
         "1: the first line is not a replay header (no \"bumper-replay\")"},
        {R"({"bumper-replay": 2, "seed": 3, "screen": [1, 1]})"
         "\n",
         "1: replay version 2 is not 1"},
        {R"({"bumper-replay": 1, "seed": -3, "screen": [1, 1]})"
         "\n",
         "1: \"seed\" must be a whole number of 0 or more"},
        {R"({"bumper-replay": 1, "seed": 3})"
         "\n",
         "1: \"screen\" must be two numbers"},
        {R"({"bumper-replay": 1, "seed": 3, "screen": [0, 720]})"
         "\n",
         "1: \"screen\" must be a size from 1 x 1 to 16384 x 16384"},
        {R"({"bumper-replay": 1, "seed": 3, "screen": [1, 1], "settings": {"a": [1]}})"
         "\n",
         "1: setting \"a\" must be a whole number of 32 bits or a text"},
        {head + R"({"frame": 1, "event": "jump"})"
                "\n",
         "2: unknown event \"jump\""},
        {head + R"({"event": "confirm"})"
                "\n",
         "2: \"frame\" must be a frame number from 0 to 100000000"},
        {head + R"({"frame": 1.5, "event": "confirm"})"
                "\n",
         "2: \"frame\" must be a frame number from 0 to 100000000"},
        {head + R"({"frame": 1, "event": "touchDown", "position": [1, 2]})"
                "\n",
         "2: \"finger\" must be a whole number from 0 to 2147483647"},
        {head + R"({"frame": 1, "event": "pointerDown", "position": [1]})"
                "\n",
         "2: \"position\" must be two numbers"},
        {head + R"({"frame": 1, "event": "steer", "position": [1, 0]})"
                "\n",
         "2: \"direction\" must be two numbers"},
        {head + R"({"frame": 1, "event": "text", "text": 5})"
                "\n",
         "2: \"text\" must be a text"},
        {head + R"({"frame": 1, "event": "screen", "size": [0, 5]})"
                "\n",
         "2: \"size\" must be a size from 1 x 1 to 16384 x 16384"},
        {R"({"bumper-replay": 1, "seed": 3, "screen": [1, 1], "tuning": "R=1"})"
         "\n",
         "1: \"tuning\" must be a list of texts"},
        {head + R"({"frame": 5, "event": "confirm"})"
                "\n"
                R"({"frame": 4, "event": "confirm"})"
                "\n",
         "3: frame 4 comes after frame 5"},
        {head + R"({"frame": 5, "event": "confirm"})"
                "\n"
                R"({"end": 4})"
                "\n",
         "3: the end comes before the last event"},
        {head + R"({"end": 4})"
                "\n"
                R"({"frame": 5, "event": "confirm"})"
                "\n",
         "3: a line after the end"},
        {head + R"({"frame": 1, "event": "touchDown", "finger": -1, "position": [1, 2]})"
                "\n",
         "2: \"finger\" must be a whole number from 0 to 2147483647"},
        {head + R"({"frame": 100000001, "event": "confirm"})"
                "\n",
         "2: \"frame\" must be a frame number from 0 to 100000000"},
        {head + R"({"frame": 1, "event": "text", "text": ")" + std::string(70000, 'x') + "\"}\n",
         "2: a line longer than 64 KB"},
        {head + "{\"frame\": 9, \"ev\n" + R"({"frame": 10, "event": "confirm"})", "2: not a JSON object"},
    };
    for (const Case& c : cases) {
        const std::string file = write(c.text);
        std::string error;
        EXPECT_FALSE(engine::Recording::load(file, error)) << c.text;
        EXPECT_EQ(error, file + ":" + c.error) << c.text;
    }
}

// Files that once played for ever, played nothing, wrapped their numbers or were refused whole.
struct Reproducer {
    const char* name;
    const char* file;
    std::string error;  // after "FILE:"; empty: the file plays
    std::size_t events;
    std::vector<std::string> notes;  // after "FILE:"
};

// InputRecordingTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ReplayReproducer : public InputRecordingTest, public ::testing::WithParamInterface<Reproducer> {};

TEST_P(ReplayReproducer, IsRefusedWithOneLineOrPlaysWhatIsWhole) {
    const Reproducer& c = GetParam();
    const std::string file = std::string(BUMPER_TEST_DATA_DIR) + "/replays/" + c.file;
    std::string error;
    const std::optional<engine::Recording> r = engine::Recording::load(file, error);
    if (!c.error.empty()) {
        EXPECT_FALSE(r);
        EXPECT_EQ(error, file + ":" + c.error);
        return;
    }
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->events.size(), c.events);
    std::vector<std::string> notes;
    // The expected notes leave out the path, which depends on where the test data lies, so it is
    // put in front here.
    for (const std::string& n : c.notes) notes.push_back(file + ":" + n);
    EXPECT_EQ(r->notes, notes);
}

// The numbers that are too large are chosen to look harmless once cut to 32 bits: version
// 4294967297 is 2^32 + 1 and would wrap to the valid version 1. The last two files do play, with a
// note for what was dropped. Unknown keys share one note, which names the first line and counts
// the others.
INSTANTIATE_TEST_SUITE_P(
    Files, ReplayReproducer,
    ::testing::Values(
        Reproducer{"an end far beyond any run",
                   "huge-end.jsonl",
                   "3: \"end\" must be a frame number from 0 to 100000000",
                   0,
                   {}},
        Reproducer{"an event at the last frame of 64 bits",
                   "far-last-event.jsonl",
                   "3: \"frame\" must be a frame number from 0 to 100000000",
                   0,
                   {}},
        Reproducer{
            "a version of more than 32 bits", "version-wraps.jsonl", "1: replay version 4294967297 is not 1", 0, {}},
        Reproducer{"a setting of more than 32 bits",
                   "setting-wraps.jsonl",
                   "1: setting \"PlayerSkin\" must be a whole number of 32 bits or a text",
                   0,
                   {}},
        Reproducer{"a finger of more than 32 bits",
                   "finger-wraps.jsonl",
                   "2: \"finger\" must be a whole number from 0 to 2147483647",
                   0,
                   {}},
        Reproducer{"a torn last line",
                   "torn-last-line.jsonl",
                   "",
                   2,
                   {"4: the last line is cut short (not a JSON object); the replay ends before it"}},
        Reproducer{
            "keys not known", "unknown-key.jsonl", "", 2, {"2: unknown key \"extra\" left out (and in 1 more line)"}}),
    NameOfCase());

TEST_F(InputRecordingTest, AFileLargerThan64MbIsRefusedUnread) {
    const std::string file = write("{}");
    // Grows the file to one byte over 67108864 without writing the data out. Its content is no
    // valid header either, so an error about the size, with no line number, shows that the size is
    // checked before any line.
    fs::resize_file(file, (64u << 20) + 1);
    std::string error;
    EXPECT_FALSE(engine::Recording::load(file, error));
    EXPECT_EQ(error, file + ": the replay is larger than 64 MB");
}

TEST_F(InputRecordingTest, AMissingFileIsNamed) {
    std::string error;
    EXPECT_FALSE(engine::Recording::load(path("none.jsonl"), error));
    // rfind with position 0 tests for a prefix. What follows it in the message is left open.
    EXPECT_EQ(error.rfind(path("none.jsonl") + ": cannot read the replay", 0), 0u) << error;
}

TEST_F(InputRecordingTest, TheFeedStampsEachEventWithTheFrameAndWritesAHeldDirectionOnlyWhenItChanges) {
    std::string error;
    auto writer = engine::RecordingWriter::create(path(), {}, error);
    engine::InputFeed& feed = engine().input();
    // The feed gets a plain pointer while the writer stays owned here, so it is detached below
    // before the writer goes away.
    feed.setRecorder(writer.get());
    feed.steer({0.0f, 0.0f});  // nothing held yet: nothing changes
    feed.steer({1.0f, 0.0f});
    // Moves the frame count to 2, the number that the next events must carry.
    frames(2);
    // The same direction is still held, so this writes nothing. A repeated screen size is dropped
    // in the same way further down.
    feed.steer({1.0f, 0.0f});
    feed.steer({0.0f, 1.0f});
    feed.pointerDown({5.0f, 6.0f});
    feed.screen({640.0f, 360.0f});
    frames(1);
    feed.screen({640.0f, 360.0f});
    feed.setRecorder(nullptr);
    writer->finish(engine().frameCount());

    const std::optional<engine::Recording> r = engine::Recording::load(path(), error);
    ASSERT_TRUE(r) << error;
    // Of the four steer calls two remain, at frames 0 and 2, and of the two screen calls one. The
    // end is 3, from the 2 + 1 frames run.
    const std::vector<InputEvent> expected = {event(0, Kind::Steer, {1.0f, 0.0f}), event(2, Kind::Steer, {0.0f, 1.0f}),
                                              event(2, Kind::PointerDown, {5.0f, 6.0f}),
                                              event(2, Kind::Screen, {640.0f, 360.0f})};
    EXPECT_EQ(r->events, expected);
    EXPECT_EQ(r->endFrame, 3u);
}

TEST_F(InputRecordingTest, AHeldFeedDropsThePlayersInputAndPassesWhatIsAppliedToIt) {
    engine::InputFeed& feed = engine().input();
    feed.setHeld(true);
    feed.touchDown(0, {0.0f, 0.0f});
    // A move of 50 is enough to start a swipe, as the applied events show below, so an empty list
    // means that the feed dropped the touch.
    feed.touchMove(0, {50.0f, 0.0f});
    feed.steer({1.0f, 0.0f});
    EXPECT_TRUE(heard_.empty());
    // The screen is the window's, not the player's: it always passes.
    feed.screen({300.0f, 200.0f});
    // The steering origin is the middle of the screen, half of 300 x 200, which shows that the new
    // size arrived.
    EXPECT_EQ(engine().gestures().steerOrigin, glm::vec2(150.0f, 100.0f));
    feed.steer({0.0f, 0.0f});
    // apply is the way in for a replay and passes the hold. The single move starts the swipe, so
    // exactly one position is heard.
    feed.apply(event(0, Kind::TouchDown, {0.0f, 0.0f}));
    feed.apply(event(0, Kind::TouchMove, {50.0f, 0.0f}));
    EXPECT_EQ(heard_, std::vector<glm::vec2>{glm::vec2(50.0f, 0.0f)});
}

TEST_F(InputRecordingTest, AReplayFeedsEachFrameTheEventsRecordedForIt) {
    // The first move starts the swipe at 20 and the second continues it at 40, so each delivered
    // move adds one position to heard_.
    engine::InputReplay replay({event(0, Kind::TouchDown, {0.0f, 0.0f}), event(0, Kind::TouchMove, {20.0f, 0.0f}),
                                event(3, Kind::TouchMove, {40.0f, 0.0f})},
                               engine().input());
    replay.feed(0);
    EXPECT_EQ(heard_, std::vector<glm::vec2>{glm::vec2(20.0f, 0.0f)});
    // Frames without events must be fed too and must deliver nothing early: the next event waits
    // for frame 3.
    replay.feed(1);
    replay.feed(2);
    EXPECT_EQ(heard_.size(), 1u);
    EXPECT_FALSE(replay.finished());
    replay.feed(3);
    EXPECT_EQ(heard_.back(), glm::vec2(40.0f, 0.0f));
    // The replay counts as finished only once its last event has been fed, not when the frame
    // before it has passed.
    EXPECT_TRUE(replay.finished());
    EXPECT_EQ(replay.lastEventFrame(), 3u);
}

}  // namespace
