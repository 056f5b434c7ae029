#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/InputRecording.h"
#include "engine/run/GameLoop.h"
#include "match/Tuning.h"
#include "scene/Autopilot.h"
#include "scene/MatchSummary.h"

namespace engine {
class Engine;
}

struct MatchRunOptions {
    std::optional<int> matches;  // the autopilot plays this many matches
    bool json = false;           // the lines as JSON, one object a line
    bool reportMemory = false;   // peak and current resident memory in the lines
    std::optional<std::string> record;
    std::optional<std::string> replay;
    // When set, each match goes here instead of being printed, and the run prints no totals
    // (a worker of --jobs hands its match to the run that prints them all).
    std::function<void(const MatchResult&)> report;

    bool active() const { return matches || record || replay; }
};

// A run of whole matches through the real scenes, headless or in the window: the autopilot (or
// a replay) gives the input, each finished match prints a line, the run prints its totals at the
// end. It can record the run's input, or play a recording back.
class MatchRun {
public:
    explicit MatchRun(MatchRunOptions options) : options_(std::move(options)) {}
    ~MatchRun();
    MatchRun(const MatchRun&) = delete;
    MatchRun& operator=(const MatchRun&) = delete;

    // Before the engine is made and after the settings store is open. A replay brings its seed,
    // screen and stored choices, which replace the run's; a run of matches keeps the store in
    // memory (so that it repeats itself and leaves the player's rank alone) unless keepStore.
    // Returns an exit code to stop with (2 for a malformed replay), or -1 to go on.
    // `tuning` (NAME=VALUE texts) goes into a recording.
    int prepare(bool keepStore, glm::vec2 screenSize, std::vector<std::string> tuning);

    // Sets either loop's hooks to the run's: before a frame (false when the run is over) and after it.
    void hookInto(engine::FrameHooks& loop, engine::Engine& engine);
    bool beforeFrame(engine::Engine& engine);
    void afterFrame(engine::Engine& engine);
    // Ends the recording and prints the totals; the exit code.
    int finish(engine::Engine& engine);

    // Recordings and replays step 1/60 s a frame, so that frames match.
    bool fixedFrameTime() const { return options_.record || options_.replay; }
    // The screen a replay was recorded on, and the tuning it was run with.
    std::optional<glm::ivec2> recordedScreen() const;
    // Each recorded text that is no tuning constant, or is out of range, is told in one line.
    std::vector<TuningSetting> recordedTuning() const;

    // The resident memory of the process in kB: its peak and now.
    struct Memory {
        long peakKb = 0;
        long nowKb = 0;
    };
    static Memory readMemory();
    // The printed line of one match and of a run's totals; memory only when given.
    static std::string matchLine(const MatchResult& r, std::uint64_t seed, bool json, std::optional<Memory> memory);
    static std::string totalsLine(const MatchTotals& t, std::uint64_t seed, bool json, std::optional<Memory> memory);

private:
    bool done(const engine::Engine& engine) const;
    bool stalled(const engine::Engine& engine);
    bool practice() const;
    void endPractice(const engine::Engine& engine);
    void printMatch(const MatchResult& r) const;
    void printTotals() const;

    MatchRunOptions options_;
    std::optional<engine::Recording> replayed_;
    std::unique_ptr<engine::InputReplay> replay_;
    std::unique_ptr<engine::RecordingWriter> recorder_;
    std::optional<Autopilot> autopilot_;
    MatchSummary summary_;
    MatchTotals totals_;
    int practiceMatches_ = 0;  // matches without computer cars, ended at the stall limit
    std::uint64_t seed_ = 0;
    bool lastContinued_ = false;
    double lastProgress_ = 0.0;
    int code_ = 0;
};
