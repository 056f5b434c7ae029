/*
 * Carries a run of matches from its setup to its totals, driven by two hooks around each frame.
 * prepare comes first: it settles the store, the seed and the source of input, either a replay or
 * the autopilot. Before a frame the run decides whether to go on and feeds that input; after it,
 * the match summary is asked for a result, which is added to the totals and printed or handed to
 * the report callback. The time of the last match start or end is shared by both hooks and tells a
 * stuck run from a slow one. finish closes the recording and gives the exit code.
 */
#include "app/MatchRun.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "BumperVersion.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/input/Gestures.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/UiInput.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "match/StoredKeys.h"
#include "ui/UIManager.h"

namespace {

using Json = nlohmann::ordered_json;

// A match that has neither begun nor ended in this much game time means the flow is stuck.
constexpr double kStallSeconds = 900.0;
// A recording cut short (the run crashed) plays this far past its last event.
constexpr std::uint64_t kTailFrames = 600;

}  // namespace

MatchRun::Memory MatchRun::readMemory() {
    // Both figures stay 0 where the file cannot be opened or a label is absent.
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    // Reads word by word, so units and other labels pass through as keys that match nothing.
    while (status >> key) {
        if (key == "VmHWM:" && status >> value) m.peakKb = value;
        else if (key == "VmRSS:" && status >> value) m.nowKb = value;
    }
    return m;
}

namespace {

// Keeps three decimals: 83.45678 becomes 83.457.
double roundedSeconds(double s) { return std::round(s * 1000.0) / 1000.0; }

void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Lines come as matches end, for a reader watching a long run.
    std::fflush(stdout);
}

// Text beyond 255 characters is cut, so names of unknown length are better appended to the result
// than passed in. The attribute lets the compiler check the arguments against the pattern.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

engine::RecordingHeader headerFromStore(std::uint64_t seed, glm::vec2 screen) {
    const engine::Settings& store = engine::Engine::current().settings();
    engine::RecordingHeader header;
    header.seed = seed;
    header.screenSize = screen;
    for (const StoredKey& key : storedKeys::kRunChoices) {
        // A choice that was never stored stays out of the header instead of being written as a
        // default.
        if (!store.hasKey(key.name)) continue;
        // What the run uses: a value out of range is recorded as the default the game takes.
        if (key.kind == StoredKey::Kind::Text) header.settings[std::string(key.name)] = store.getString(key.name);
        else header.settings[std::string(key.name)] = checkStored(store, key).value;
    }
    return header;
}

}  // namespace

// Covers a run that stops without finish: the input must not keep a pointer to the writer, which
// is freed with this object.
MatchRun::~MatchRun() { engine::Engine::current().input().setRecorder(nullptr); }

int MatchRun::prepare(bool keepStore, glm::vec2 screenSize, std::vector<std::string> tuning) {
    engine::Settings& store = engine::Engine::current().settings();
    if (options_.replay) {
        // The comma expression prints the message and then returns 2; the count from fprintf is
        // dropped.
        if (options_.record) return std::fprintf(stderr, "--record and --replay do not go together\n"), 2;
        std::string error;
        replayed_ = engine::Recording::load(*options_.replay, error);
        // The line quotes the file, which must not reach the terminal as its codes.
        if (!replayed_) return std::fprintf(stderr, "%s\n", engine::log::printable(error).c_str()), 2;
        // Notes do not stop the replay; they are logged and it goes on.
        for (const std::string& note : replayed_->notes) engine::log::error(note);
        const engine::RecordingHeader& header = replayed_->header;
        engine::Engine::current().random().seed(header.seed);
        // The player's own store stays as it is; the run sees the recorded one.
        store.reset();
        for (const auto& [key, value] : header.settings) {
            if (const int* i = std::get_if<int>(&value)) store.setInt(key, *i);
            else store.setString(key, std::get<std::string>(value));
        }
        engine::Engine::current().ui().setScreenSize(header.screenSize);
        // A recording from before languages were kept was in the default one.
        engine::Engine::current().assets().texts().setLanguage(header.language);
        // A different version only warns, since the recording may still play out the same.
        if (header.game != BUMPER_VERSION_TEXT)
            std::fprintf(stderr, "%s was recorded by bumper %s, and this is %s: it may play out otherwise\n",
                         options_.replay->c_str(),
                         header.game.empty() ? "before 1.0.0" : engine::log::printable(header.game).c_str(),
                         BUMPER_VERSION_TEXT);
        replay_ = std::make_unique<engine::InputReplay>(replayed_->events, engine::Engine::current().input());
    } else if (options_.matches && !keepStore) {
        store.reset();
    }
    // Read after a replay has set its own seed, so the printed lines name the seed in force.
    seed_ = engine::Engine::current().random().currentSeed();
    if (options_.record) {
        std::string error;
        // Built after the store was reset or replaced, so the header holds the choices this run
        // starts from.
        engine::RecordingHeader header = headerFromStore(seed_, screenSize);
        header.tuning = std::move(tuning);
        header.game = BUMPER_VERSION_TEXT;
        header.language = engine::Engine::current().assets().texts().language();
        recorder_ = engine::RecordingWriter::create(*options_.record, header, error);
        // A recording that cannot be created gives 1, unlike the 2 for bad options or an
        // unreadable replay.
        if (!recorder_) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
        engine::Engine::current().input().setRecorder(recorder_.get());
    }
    // A replay takes precedence over the autopilot; a match count given with it still limits the
    // run.
    if (options_.matches && !replay_) autopilot_.emplace();
    // The player's hands must not change a run that something else plays.
    engine::Engine::current().input().setHeld(replay_ || autopilot_);
    return -1;
}

std::optional<glm::ivec2> MatchRun::recordedScreen() const {
    if (!replayed_) return std::nullopt;
    const glm::vec2 s = replayed_->header.screenSize;
    return glm::ivec2(static_cast<int>(s.x), static_cast<int>(s.y));
}

std::vector<TuningSetting> MatchRun::recordedTuning() const {
    std::vector<TuningSetting> out;
    if (!replayed_) return out;
    for (const std::string& text : replayed_->header.tuning) {
        const TuningSetting s = readTuning(text);
        const std::string where = *options_.replay + ": the recorded tuning '" + text + "'";
        // The test for a missing constant comes first because the other two messages go through
        // its pointer. A refused value is dropped, while a cut one is played at the value named in
        // the message.
        if (!s.tunable) engine::log::error(where + " names no tuning constant; played without it");
        else if (s.refused) engine::log::error(where + ": " + s.tunable->rangeText() + "; played without it");
        else if (s.cut) engine::log::error(where + ": " + s.tunable->rangeText() + format("; using %g", s.value));
        if (s.usable()) out.push_back(s);
    }
    return out;
}

void MatchRun::hookInto(engine::FrameHooks& loop, engine::Engine& engine) {
    // The hooks hold this object and the engine by address, so both must outlive the loop.
    loop.beforeFrame = [this, &engine] { return beforeFrame(engine); };
    loop.afterFrame = [this, &engine] { afterFrame(engine); };
}

bool MatchRun::beforeFrame(engine::Engine& engine) {
    // Checked before any input is fed, so a frame that will not run gets none.
    if (done(engine)) return false;
    if (stalled(engine)) {
        // Only a stuck match fails the run, through the code that finish returns. A practice match
        // is ended here and the same frame goes on with its input.
        if (!practice()) {
            code_ = 1;
            return false;
        }
        endPractice(engine);
    }
    if (replay_) replay_->feed(engine.frameCount());
    else if (autopilot_) autopilot_->tick();
    return true;
}

void MatchRun::afterFrame(engine::Engine& engine) {
    // Taken before the update, which may change it. A start or an end restarts the stall clock: a
    // match begun at 40 s counts as stalled once the time passes 940 s.
    const bool wasRunning = summary_.running();
    const std::optional<MatchResult> result = summary_.update(engine.time());
    if (summary_.running() != wasRunning) lastProgress_ = engine.time();
    if (!result) return;
    totals_.add(*result);
    printMatch(*result);
}

bool MatchRun::done(const engine::Engine& engine) const {
    if (replayed_) {
        // With no recorded end and a last event at frame 5400, the replay stops at frame 6000.
        const std::uint64_t end = replayed_->endFrame ? *replayed_->endFrame : replay_->lastEventFrame() + kTailFrames;
        if (engine.frameCount() >= end) return true;
    }
    // The last match ends with its continue pressed, as every other does.
    return options_.matches && totals_.matches + practiceMatches_ >= *options_.matches &&
           !MatchSummary::resultShowing();
}

bool MatchRun::stalled(const engine::Engine& engine) {
    // Without the autopilot there is no stall limit, so a replay is bounded by its frames alone.
    // Exactly 900 s is not yet a stall.
    if (!autopilot_ || engine.time() - lastProgress_ <= kStallSeconds) return false;
    if (practice()) return true;
    engine::log::error(
        format("match %d has neither begun nor ended in %.0f s of game time: the autopilot found no way on",
               totals_.matches + 1, kStallSeconds));
    return true;
}

// Without computer cars nobody can push the player's car off, so a match under way cannot end:
// it is practice, which the run ends at the stall limit as the result page's continue would.
bool MatchRun::practice() const { return summary_.running() && GameController::instance().enemyCout == 0; }

void MatchRun::endPractice(const engine::Engine& engine) {
    // The number is worked out before the count goes up: after two finished matches and one
    // practice match, this is match 4.
    engine::log::info(format("match %d has no computer cars and cannot end: it ends after %.0f s of game time",
                             totals_.matches + practiceMatches_ + 1, kStallSeconds));
    ++practiceMatches_;
    summary_.abandon();
    // Set here because afterFrame compares the running state only across its own update and would
    // miss a change made before the frame. With the old time, the next frame could count as
    // stalled again.
    lastProgress_ = engine.time();
    GameController::instance().isOver = true;
    GameEvent next;
    next.eventType = GameEventType::StartNewGame;
    UIManager::Instance().RefreshSceneByName("PreScene", next);
}

int MatchRun::finish(engine::Engine& engine) {
    if (recorder_) {
        recorder_->finish(engine.frameCount());
        // Detached before the writer is freed, so the input never points at a dead one.
        engine::Engine::current().input().setRecorder(nullptr);
        recorder_.reset();
    }
    engine::Engine::current().input().setHeld(false);
    // A run that only records prints no totals.
    if (options_.matches || replay_) printTotals();
    return code_;
}

void MatchRun::printMatch(const MatchResult& r) const {
    // The callback replaces the printed line, and the memory is then not read.
    if (options_.report) return options_.report(r);
    printLine(matchLine(r, seed_, options_.json, options_.reportMemory ? std::optional(readMemory()) : std::nullopt));
}

void MatchRun::printTotals() const {
    if (options_.report) return;
    printLine(
        totalsLine(totals_, seed_, options_.json, options_.reportMemory ? std::optional(readMemory()) : std::nullopt));
}

std::string MatchRun::matchLine(const MatchResult& r, std::uint64_t seed, bool json, std::optional<Memory> memory) {
    if (json) {
        Json j = {{"match", r.number},
                  {"seed", seed},
                  {"island", r.island},
                  {"place", r.place},
                  {"cars", r.cars},
                  {"kills", r.kills},
                  {"seconds", roundedSeconds(r.seconds)},
                  {"levelBefore", r.levelBefore},
                  {"levelAfter", r.levelAfter},
                  {"knockedOutBy", r.knockedOutBy}};
        if (memory) j["rssKb"] = memory->nowKb;
        // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them.
        return j.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    std::string line = format("match %4d  seed %llu  %-5s  place %2d/%d  kills %d  %7.2f s  level %d -> %d", r.number,
                              static_cast<unsigned long long>(seed), r.island.c_str(), r.place, r.cars, r.kills,
                              r.seconds, r.levelBefore, r.levelAfter);
    // An empty name on a match that was not won means no other car is credited with the fall.
    if (r.won()) line += "  won";
    else if (!r.knockedOutBy.empty()) line += "  knocked out by " + r.knockedOutBy;
    else line += "  fell off alone";
    // From kB to MB: 204800 gives 200.0.
    if (memory) line += format("  rss %.1f MB", memory->nowKb / 1024.0);
    return line;
}

std::string MatchRun::totalsLine(const MatchTotals& t, std::uint64_t seed, bool json, std::optional<Memory> memory) {
    // Finds the last place that occurred, so the list stops there but keeps the gaps before it:
    // three firsts and one third give 3, 0, 1. Entry 0 is never listed.
    int lastPlace = 0;
    for (int p = 0; p <= MatchTotals::kMostCars; ++p)
        if (t.byPlace[static_cast<std::size_t>(p)] > 0) lastPlace = p;
    if (json) {
        Json places = Json::array();
        for (int p = 1; p <= lastPlace; ++p) places.push_back(t.byPlace[static_cast<std::size_t>(p)]);
        // Rates and means are rounded for the output only: one win in three matches gives 0.3333
        // here and 33.3 % in the text line.
        Json j = {{"matches", t.matches},
                  {"seed", seed},
                  {"wins", t.wins},
                  {"winRate", std::round(t.winRate() * 10000.0) / 10000.0},
                  {"meanPlace", std::round(t.meanPlace() * 1000.0) / 1000.0},
                  {"meanKills", std::round(t.meanKills() * 1000.0) / 1000.0},
                  {"meanSeconds", roundedSeconds(t.meanSeconds())},
                  {"places", places}};
        if (memory) {
            j["peakRssKb"] = memory->peakKb;
            j["rssKb"] = memory->nowKb;
        }
        // The wrapping key sets this object apart from the match lines in the same output.
        return Json{{"total", j}}.dump();
    }
    std::string line =
        format("total %d matches  seed %llu  wins %d (%.1f %%)  mean place %.2f  mean kills %.2f  mean length %.1f s",
               t.matches, static_cast<unsigned long long>(seed), t.wins, t.winRate() * 100.0, t.meanPlace(),
               t.meanKills(), t.meanSeconds());
    if (lastPlace > 0) {
        line += "  places";
        for (int p = 1; p <= lastPlace; ++p) line += format(" %d:%d", p, t.byPlace[static_cast<std::size_t>(p)]);
    }
    if (memory) line += format("  peak rss %.1f MB  rss %.1f MB", memory->peakKb / 1024.0, memory->nowKb / 1024.0);
    return line;
}
