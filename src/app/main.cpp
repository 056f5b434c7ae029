// The game's executable: reads the command line, sets up the engine and runs the first scene,
// in a window or headless.
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BumperVersion.h"
#include "app/Arguments.h"
#include "app/MatchJobs.h"
#include "app/MatchRun.h"
#include "app/StopSignals.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Texts.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/GameLoop.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/SaveNotice.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/Tuning.h"
#include "scene/MatchFlow.h"
#include "ui/UIManager.h"

namespace {

// The first scene of the game: the engine loads it by itself, so the manager never records it.
constexpr const char* kStartScene = "StartScene";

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

// The language the run's texts are in, and what chose it.
std::string chosenLanguage(const Options& options, std::string& why) {
    if (options.language) {
        why = "--lang";
        return *options.language;
    }
    const std::string language = engine::languageFromEnvironment(std::getenv, &why);
    if (why.empty()) why = "the default";
    return language;
}

void printHelp(const Options& options) {
    std::string why;
    const std::string language = chosenLanguage(options, why);
    std::puts(
        "Usage: bumper [options]\n"
        "Bumper cars on a shrinking floating island.\n"
        "An option takes its value as --name VALUE or --name=VALUE; -- ends the options.\n"
        "\n"
        "  --headless          run without a window, sound or GPU\n"
        "  --frames N          stop after N frames\n"
        "  --seed N            seed the random numbers (a seeded headless run repeats itself)\n"
        "  --data-dir DIR      keep the settings file in DIR\n"
        "  --scene NAME        start with the scene NAME (default: StartScene)\n"
        "  --screenshot FILE   draw the frames (see --frames, default 30) and save the last as PNG\n"
        "  --size WxH          window size (default 1280x720)\n"
        "  --fullscreen        start in fullscreen (Alt+Enter or F11 switches)\n"
        "  --no-vsync          do not wait for the display between frames\n"
        "  --matches N         the autopilot plays N whole matches (with --frames: whichever ends\n"
        "                      first); one line per match, the totals at the end\n"
        "  --jobs J            with --headless --matches: J worker processes play the matches,\n"
        "                      each in a fresh process as --matches 1 --seed (N's seed + match - 1)\n"
        "                      plays it; the same lines, in order, for any J\n"
        "  --json              those lines as JSON, one object a line\n"
        "  --report-memory     the resident memory in those lines\n"
        "  --record FILE       write the seed and every input, frame by frame, to FILE\n"
        "  --replay FILE       play FILE back: the same run, frame for frame\n"
        "  --set NAME=VALUE    change a tuning constant of the match, for instance\n"
        "                      --set timeStartToScaleMap=5 (the island shrinks after 5 s);\n"
        "                      --set list shows them all with their defaults and ranges\n"
        "  --lang LANG         the language of the texts: zh (Chinese, the default) or en (English)\n"
        "  -q, --quiet         print errors only\n"
        "  -v, --verbose       also tell the version, the language, where the data and the\n"
        "                      settings are found, and each step of the game (title, menu,\n"
        "                      countdown, play...) with its frame\n"
        "  -V, --version       print the version and exit\n"
        "  -h, --help          print this help and exit");
    std::printf("\nLanguage now: %s (from %s)\n", language.c_str(), why.c_str());
    std::puts(
        "\n"
        "Environment:\n"
        "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
        "                      the language when --lang is not given: LANGUAGE's list, then the\n"
        "                      first of the others that is set (en, en_GB.UTF-8: English; C, POSIX\n"
        "                      or anything else: Chinese)\n"
        "  BUMPER_ASSETS=DIR   look for the game's data in DIR first\n"
        "  BUMPER_FONT=FILE    draw the texts with this font file\n"
        "  XDG_DATA_HOME, HOME the settings are kept in $XDG_DATA_HOME/bumper (else\n"
        "                      $HOME/.local/share/bumper), unless --data-dir is given\n"
        "  SDL_VIDEODRIVER, SDL_AUDIODRIVER\n"
        "                      SDL's own: offscreen draws without a display, dummy plays no sound\n"
        "  PULSE_SERVER, XDG_RUNTIME_DIR\n"
        "                      tell whether a sound server runs (without one, and without\n"
        "                      SDL_AUDIODRIVER or /dev/snd, the game plays silently)");
}

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Name, default and range, one a line.
void printTunables() {
    for (const Tunable& t : tunables())
        std::printf("%-28s %-6g %g to %g\n", std::string(t.name).c_str(), t.defaultValue(), t.lowest, t.highest);
}

// The whole text is the number, in the type's range: no spaces, no "+", nothing after it.
template <class T>
bool parseWhole(std::string_view text, T& out) {
    const char* last = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), last, out);
    return read.ec == std::errc() && read.ptr == last;
}

bool parseNumber(std::string_view text, long long& out) { return parseWhole(text, out); }

// More frames than this is a run of weeks: a typing mistake.
constexpr long long kMaxFrames = 100000000;
constexpr int kMinSide = 16;
constexpr int kMaxSide = 16384;

// WIDTHxHEIGHT, each side whole and in range.
bool parseSize(std::string_view text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto side = [](std::string_view t, int& out) { return parseWhole(t, out) && out >= kMinSide && out <= kMaxSide; };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

// Returns the exit code to stop with, or -1 to go on.
int parse(int argc, char** argv, Options& options) {
    Arguments args(argc, argv);
    while (args.next()) {
        const std::string arg(args.name());
        if (args.isOperand())
            return std::fprintf(stderr, "unexpected argument %s: the game takes options only (see --help)\n",
                                arg.c_str()),
                   2;
        auto value = [&args] { return args.value(); };
        long long number = 0;
        if (arg == "--help") {
            printHelp(options);
            return 0;
        } else if (arg == "--version") {
            std::printf("bumper %s\n", BUMPER_VERSION_TEXT);
            return 0;
        } else if (arg == "--lang") {
            auto v = value();
            if (!v || !engine::Texts::known(*v)) return std::fprintf(stderr, "--lang needs zh or en\n"), 2;
            options.language = std::string(*v);
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            auto v = value();
            if (!v || !parseNumber(*v, number) || number < 0 || number > kMaxFrames)
                return std::fprintf(stderr, "--frames needs a count from 0 to %lld\n", kMaxFrames), 2;
            options.frames = static_cast<int>(number);
        } else if (arg == "--seed") {
            auto v = value();
            std::uint64_t seed = 0;
            if (!v || !parseWhole(*v, seed))
                return std::fprintf(stderr, "--seed needs a whole number from 0 to %llu\n",
                                    static_cast<unsigned long long>(std::numeric_limits<std::uint64_t>::max())),
                       2;
            options.seed = seed;
        } else if (arg == "--data-dir") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "--data-dir needs a folder\n"), 2;
            // Refused now rather than at the first save, when the player's choices would be lost.
            if (const auto problem = engine::Settings::unusableDataDir(std::string(*v)))
                return std::fprintf(stderr, "--data-dir '%s': %s\n", std::string(*v).c_str(), problem->c_str()), 2;
            options.dataDir = std::string(*v);
        } else if (arg == "--scene") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "--scene needs a name\n"), 2;
            options.scene = std::string(*v);
        } else if (arg == "--screenshot") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "--screenshot needs a file name\n"), 2;
            options.screenshot = std::string(*v);
        } else if (arg == "--size") {
            auto v = value();
            int w = 0, h = 0;
            if (!v || !parseSize(*v, w, h))
                return std::fprintf(stderr, "--size needs WIDTHxHEIGHT, each from %d to %d, for instance 1280x720\n",
                                    kMinSide, kMaxSide),
                       2;
            options.width = w;
            options.height = h;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--no-vsync") {
            options.vsync = false;
        } else if (arg == "--matches") {
            auto v = value();
            if (!v || !parseNumber(*v, number) || number < 1 || number > 100000000)
                return std::fprintf(stderr, "--matches needs a count of 1 or more\n"), 2;
            options.run.matches = static_cast<int>(number);
        } else if (arg == "--jobs") {
            auto v = value();
            if (!v || !parseNumber(*v, number) || number < 1 || number > 1024)
                return std::fprintf(stderr, "--jobs needs a count from 1 to 1024\n"), 2;
            options.jobs = static_cast<int>(number);
        } else if (arg == "--json") {
            options.run.json = true;
        } else if (arg == "--report-memory") {
            options.run.reportMemory = true;
        } else if (arg == "--record" || arg == "--replay") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "%s needs a file name\n", arg.c_str()), 2;
            (arg == "--record" ? options.run.record : options.run.replay) = std::string(*v);
        } else if (arg == "--set") {
            auto v = value();
            if (v && *v == "list") {
                printTunables();
                return 0;
            }
            const TuningSetting setting = v ? readTuning(*v) : TuningSetting{};
            if (!setting.tunable)
                return std::fprintf(stderr, "--set needs NAME=VALUE with a tuning constant's name (see --set list)\n"),
                       2;
            const std::string given(*v);
            if (setting.refused)
                return std::fprintf(stderr, "--set %s: %s\n", given.c_str(), setting.tunable->rangeText().c_str()), 2;
            if (setting.cut)
                std::fprintf(stderr, "--set %s: %s; using %g\n", given.c_str(), setting.tunable->rangeText().c_str(),
                             setting.value);
            options.settings.push_back(setting);
        } else if (arg == "--quiet") {
            options.verbosity = Verbosity::Quiet;
        } else if (arg == "--verbose") {
            options.verbosity = Verbosity::Verbose;
        } else {
            std::fprintf(stderr, "unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
        if (args.valueLeftOver()) return std::fprintf(stderr, "%s takes no value\n", arg.c_str()), 2;
    }
    return -1;
}

// SIGTERM and SIGINT end the run before its next frame, as a window's close does.
void stopOnSignals(engine::HeadlessRun& run) {
    stopSignals::install();
    run.beforeFrame = [before = std::move(run.beforeFrame)] {
        if (const int signal = stopSignals::received()) {
            engine::log::info(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + ": the run ends here");
            return false;
        }
        return !before || before();
    };
}

// A run whose last save failed has lost the player's latest choices: it says so and fails.
int afterFinalSave(engine::Engine& engine, int code) {
    const engine::Settings& store = engine.settings();
    if (store.failedSaves() == 0 || !store.file()) return code;
    engine::log::error(store.file()->string() + ": the last settings of the run could not be saved");
    return code != 0 ? code : 1;
}

// -v: what a bug report wants to know of the run.
void tellTheRun(engine::Engine& engine, const std::string& languageSource, const std::filesystem::path& dataDir) {
    engine::log::info(std::string("bumper ") + BUMPER_VERSION_TEXT);
    engine::log::info("language: " + engine.assets().texts().language() + " (from " + languageSource + ")");
    for (const std::filesystem::path& root : engine.assets().roots()) {
        std::error_code ec;
        if (std::filesystem::is_directory(root, ec)) engine::log::info("data: " + root.string());
    }
    engine::log::info("settings: " + (dataDir / engine::Settings::kFileName).string());
}

// -v: each step of the game's flow (title, menu, countdown, play...) with the frame it came in,
// which a test that drives the game from outside waits on.
void traceFlow(engine::FrameHooks& hooks, const engine::Engine& engine) {
    hooks.afterFrame = [after = std::move(hooks.afterFrame), &engine, flow = MatchFlow()]() mutable {
        if (after) after();
        if (const std::optional<std::string> step = flow.changed())
            engine::log::info("frame " + std::to_string(engine.frameCount()) + ": " + *step);
    };
}

int play(Options& options);

// Each match in a worker process of its own: nothing of one match's run reaches another's.
int playJobs(Options& options) {
    if (!options.headless || !options.run.matches || options.run.record || options.run.replay || options.dataDir)
        return std::fprintf(stderr,
                            "--jobs needs --headless and --matches, without --record, --replay or --data-dir\n"),
               2;
    MatchJobsOptions jobs;
    jobs.matches = *options.run.matches;
    jobs.jobs = *options.jobs;
    jobs.seed = options.seed ? *options.seed : engine::Random::currentSeed();
    jobs.json = options.run.json;
    jobs.reportMemory = options.run.reportMemory;
    return runMatchJobs(jobs, [&options](std::uint64_t seed, std::function<void(const MatchResult&)> report) {
        options.seed = seed;
        options.run.matches = 1;
        options.run.report = std::move(report);
        return play(options);
    });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int code = parse(argc, argv, options); code >= 0) return code;
    engine::log::setInfoShown(options.verbosity != Verbosity::Quiet);
    return options.jobs ? playJobs(options) : play(options);
}

namespace {

int play(Options& options) {
    if (options.seed) engine::Random::seed(*options.seed);
    // The run's one engine, and with it the platform and its services, for the whole process; the
    // window is opened on it and closed again by the window's loop.
    engine::Engine engine;
    std::string languageSource;
    engine.assets().texts().setLanguage(chosenLanguage(options, languageSource));
    const std::filesystem::path dataDir =
        options.dataDir ? std::filesystem::path(*options.dataDir) : engine::Settings::defaultDataDir();
    // The folder from the environment is checked as --data-dir is, where the run keeps its settings.
    const bool storeInMemory = options.run.replay || (options.run.matches && !options.dataDir);
    if (!options.dataDir && !storeInMemory)
        if (const auto problem = engine::Settings::unusableDataDir(dataDir))
            return std::fprintf(stderr, "the data folder '%s': %s (--data-dir names another)\n", dataDir.c_str(),
                                problem->c_str()),
                   2;
    // A run that keeps its settings in memory neither reads the player's file nor locks their
    // folder: a game, or another worker of the same run, may hold it.
    if (!storeInMemory) engine.settings().open(dataDir / engine::Settings::kFileName);
    if (options.verbosity == Verbosity::Verbose) tellTheRun(engine, languageSource, dataDir);

    MatchRun matchRun(options.run);
    const glm::vec2 screen = options.headless ? glm::vec2(1280.0f, 720.0f) : glm::vec2(options.width, options.height);
    std::vector<std::string> tuning;
    for (const TuningSetting& s : options.settings) tuning.push_back(s.text());
    if (options.run.active())
        if (const int code = matchRun.prepare(options.dataDir.has_value(), screen, tuning); code >= 0) return code;
    // A replay runs with the tuning it was recorded with, whatever --set says.
    const std::size_t given = options.settings.size();
    for (const TuningSetting& recorded : matchRun.recordedTuning()) {
        for (std::size_t i = 0; i < given; ++i)
            if (options.settings[i].tunable == recorded.tunable && options.settings[i].value != recorded.value)
                engine::log::error(std::string("--set ") + std::string(recorded.tunable->name) + "=" +
                                   shortNumber(options.settings[i].value) + " gives way to the recording's " +
                                   shortNumber(recorded.value));
        options.settings.push_back(recorded);
    }

    if (options.headless && options.screenshot)
        return std::fprintf(stderr, "--screenshot needs the window, not --headless\n"), 2;

    engine.setEndOfFrameHook([&engine] { engine.settings().tick(); });
    const engine::SaveNotice saveNotice(engine);
    // The first scene is built whole once before the run: a broken or missing one (a game whose
    // data cannot be found) is refused instead of shown empty or drawn into a blank screenshot.
    if (!engine.assets().checkScene("scenes/" + options.scene)) {
        if (options.scene == kStartScene)
            return std::fprintf(stderr, "the start scene cannot be loaded: the game's data is missing or broken\n"), 1;
        return std::fprintf(stderr, "--scene %s cannot be loaded\n", options.scene.c_str()), 1;
    }
    // After the store is open: the match-wide settings read the stored rank when they are made.
    for (const TuningSetting& s : options.settings) s.tunable->set(GameController::instance(), s.value);
    // Any other scene goes through the manager, which records it so that pages can be pushed on it.
    if (options.scene == kStartScene) engine.scenes().loadSceneAsync(options.scene, engine::LoadSceneMode::Single);
    else UIManager::Instance().ReplaceScene(options.scene);

    if (!options.headless) {
        engine::WindowedRun run;
        run.window.width = options.width;
        run.window.height = options.height;
        run.window.fullscreen = options.fullscreen;
        run.window.vsync = options.vsync && !options.screenshot;
        run.frames = options.frames >= 0 ? options.frames : (options.screenshot ? 30 : -1);
        run.screenshot = options.screenshot;
        // A screenshot shows the same moment on every machine, however slowly it draws.
        run.fixedFrameTime = options.screenshot.has_value();
        const bool verbose = options.verbosity == Verbosity::Verbose;
        if (!options.run.active()) {
            if (verbose) traceFlow(run, engine);
            return afterFinalSave(engine, engine::runWindowed(engine, run));
        }
        // A replay opens the screen it was recorded on, where its touches land on the same buttons.
        if (const auto size = matchRun.recordedScreen()) {
            run.window.width = size->x;
            run.window.height = size->y;
        }
        run.fixedFrameTime = run.fixedFrameTime || matchRun.fixedFrameTime();
        matchRun.hookInto(run, engine);
        if (verbose) traceFlow(run, engine);
        const int code = engine::runWindowed(engine, run);
        const int runCode = matchRun.finish(engine);
        return afterFinalSave(engine, code != 0 ? code : runCode);
    }

    // No frame pacing headless: a run of matches goes as fast as it can, until it is over.
    engine::HeadlessRun run;
    const bool untilOver = options.run.matches || options.run.replay;
    run.frames = options.frames >= 0 ? options.frames : untilOver ? -1 : 600;
    if (options.run.active()) matchRun.hookInto(run, engine);
    if (options.verbosity == Verbosity::Verbose) traceFlow(run, engine);
    stopOnSignals(run);
    engine::runHeadless(engine, run);
    return afterFinalSave(engine, options.run.active() ? matchRun.finish(engine) : 0);
}

}  // namespace
