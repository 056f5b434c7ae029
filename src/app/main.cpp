// The game's executable: reads the command line, sets up the engine and runs the first scene,
// in a window or headless.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BumperVersion.h"
#include "app/CommandLine.h"
#include "app/MatchJobs.h"
#include "app/MatchRun.h"
#include "app/StopSignals.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Texts.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/run/Engine.h"
#include "engine/run/GameLoop.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/SaveNotice.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/Tuning.h"
#include "scene/MatchFlow.h"
#include "ui/UIManager.h"

namespace {

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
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

// noexcept: main calls it plainly, so that nothing between main and the browser's frame loop
// unwinds the stack under play's objects, which the loop goes on using after runWindowed returns.
int play(Options& options) noexcept;

// Each match in a worker process of its own: nothing of one match's run reaches another's.
int playJobs(Options& options) {
    if (!options.headless || !options.run.matches || options.run.record || options.run.replay || options.dataDir)
        return std::fprintf(stderr,
                            "--jobs needs --headless and --matches, without --record, --replay or --data-dir\n"),
               2;
    MatchJobsOptions jobs;
    jobs.matches = *options.run.matches;
    jobs.jobs = *options.jobs;
    jobs.seed = options.seed ? *options.seed : engine::Random::kDefaultSeed;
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
    if (const int code = parseCommandLine(argc, argv, options); code >= 0) return code;
    engine::log::setInfoShown(options.verbosity != Verbosity::Quiet);
    return options.jobs ? playJobs(options) : play(options);
}

namespace {

int play(Options& options) noexcept {
    engine::EngineConfig config;
    if (options.seed) config.seed = *options.seed;
    // The run's one engine, and with it the platform and its services, for the whole process; the
    // window is opened on it and closed again by the window's loop.
    engine::Engine engine(config);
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
        run.window.mayDrawOffscreen = options.screenshot.has_value();
        run.frames = options.frames >= 0 ? options.frames : (options.screenshot ? 30 : -1);
        run.screenshot = options.screenshot;
        // A screenshot shows the same moment on every machine, however slowly it draws.
        run.fixedFrameTime = options.screenshot.has_value();
        const bool verbose = options.verbosity == Verbosity::Verbose;
        if (!options.run.active()) {
            if (verbose) traceFlow(run, engine);
            run.finish = [&engine](int code) { return afterFinalSave(engine, code); };
            return engine::runWindowed(engine, run);
        }
        // A replay opens the screen it was recorded on, where its touches land on the same buttons.
        if (const auto size = matchRun.recordedScreen()) {
            run.window.width = size->x;
            run.window.height = size->y;
        }
        run.fixedFrameTime = run.fixedFrameTime || matchRun.fixedFrameTime();
        matchRun.hookInto(run, engine);
        if (verbose) traceFlow(run, engine);
        run.finish = [&](int code) {
            const int runCode = matchRun.finish(engine);
            return afterFinalSave(engine, code != 0 ? code : runCode);
        };
        return engine::runWindowed(engine, run);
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
