#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/MatchRun.h"
#include "match/Tuning.h"

// The first scene of the game: the engine loads it by itself, so the manager never records it.
inline constexpr const char* kStartScene = "StartScene";

enum class Verbosity { Quiet, Normal, Verbose };

struct Options {
    bool headless = false;
    int frames = -1;  // -1: until the window closes
    std::optional<std::uint64_t> seed;
    std::optional<std::string> dataDir;
    std::string scene = kStartScene;
    std::vector<TuningSetting> settings;
    std::optional<std::string> screenshot;
    bool fullscreen = false;
    bool vsync = true;
    int width = 1280;
    int height = 720;
    MatchRunOptions run;
    std::optional<std::string> language;  // --lang; else the environment's
    Verbosity verbosity = Verbosity::Normal;
    std::optional<int> jobs;  // --matches played by this many worker processes
};

// Reads the command line into `options`, printing what --help, --version or --set list ask for
// and one line for what it refuses. Returns the exit code to stop with (0, or 2 for a bad
// command line), or -1 to go on.
int parseCommandLine(int argc, char** argv, Options& options);

// The language the run's texts are in, and what chose it.
std::string chosenLanguage(const Options& options, std::string& why);
