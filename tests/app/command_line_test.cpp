// Runs the game's executable the way CI and players do.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/render/PngFile.h"
#include "match/Tuning.h"

namespace {

namespace fs = std::filesystem;

// The exit code, or -1 when the command could not be started or did not exit by itself, and stdout
// and stderr together in one text.
struct RunResult {
    int code;
    std::string output;
};

// `before` goes in front of the game: more of the environment, or a program that starts it.
RunResult bumper(const std::string& args, const std::string& before = "") {
    // The language variables are emptied so that the machine's locale does not choose the texts.
    // `before` comes after them: a LANG given there wins over the empty one, and a program given
    // there inherits the whole environment.
    const std::string command =
        "LANGUAGE= LC_ALL= LC_MESSAGES= LANG= SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + before + " " +
        BUMPER_EXECUTABLE + " " + args + " 2>&1";
    // Starts at -1, so that a pipe that fails to open cannot pass for a run that exited with 0.
    RunResult run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    // A line longer than 511 characters arrives in several pieces, which the loop joins again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // pclose waits for the end and returns a wait status, not the exit code: the code has to be
    // taken out with WEXITSTATUS, and only after a normal exit.
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Gives each test a folder that is made before it and removed after it. The process id in the name
// keeps test programs running side by side out of each other's files.
class CommandLine : public ::testing::Test {
protected:
    CommandLine() : dir_(fs::temp_directory_path() / ("bumper_cli_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~CommandLine() override { fs::remove_all(dir_); }
    // Begins with a space, so it can be added straight after other arguments. It keeps the run's
    // settings inside the test's own folder.
    std::string data() const { return " --data-dir " + dir_.string(); }
    fs::path dir_;
};

TEST_F(CommandLine, ScreenshotDrawsTheSceneOffScreenIntoAPng) {
    const fs::path shot = dir_ / "shot.png";
    const RunResult run = bumper("--scene TestScene --size 320x180 --frames 5 --screenshot " + shot.string() + data());
    // Stops here on failure, as there would be no picture to load below.
    ASSERT_EQ(run.code, 0) << run.output;
    // The size is read back from the written file, which shows that --size reached the picture
    // itself.
    const engine::Picture p = engine::loadPng(shot);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 180);
}

TEST_F(CommandLine, HeadlessRunsOpenNoWindowAndPlayNoSound) {
    // With no video or audio driver at all, only a headless run can work.
    const std::string command = std::string("SDL_VIDEODRIVER=none SDL_AUDIODRIVER=none ") + BUMPER_EXECUTABLE +
                                " --headless --scene TestScene --frames 20" + data() + " 2>&1";
    // Run without bumper(), which would set drivers that work. std::system gives a wait status,
    // and 0 means that the shell ran the game and it exited with 0.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(CommandLine, BadArgumentsAreRefused) {
    // The data folder is appended to each, so a bare --screenshot is followed by --data-dir and
    // not by the end of the line. The fourth case joins two options that are refused together.
    for (const char* args : {"--size 12", "--screenshot", "--headless --screenshot x.png", "--frames -3", "--bogus"}) {
        const RunResult run = bumper(args + data());
        EXPECT_EQ(run.code, 2) << args << ": " << run.output;
    }
}

// Arguments with the text expected in the output. The test of cut tuning values uses it as well,
// with only NAME=VALUE in `args` and a run that succeeds.
struct Refused {
    const char* args;
    const char* line;
};

// A number is taken whole and in its range, or the run does not start.
TEST_F(CommandLine, NumbersAreTakenWholeAndInRangeOrRefused) {
    const char* frames = "--frames needs a count from 0 to 100000000";
    const char* seed = "--seed needs a whole number from 0 to 18446744073709551615";
    const char* size = "--size needs WIDTHxHEIGHT, each from 16 to 16384, for instance 1280x720";
    const char* set = "--set needs NAME=VALUE";
    // Several values sit just past a limit: 100000001 frames, a width of 15, and
    // 18446744073709551616, which is 2^64 and one more than the largest seed. 4294967296 is 2^32
    // and would wrap to 0 in 32 bits. The single quotes are for the shell: they pass an empty
    // argument, or keep the space in 'timeRate= 2' inside one argument.
    const Refused cases[] = {
        {"--frames 99999999999999", frames},
        {"--frames 4294967296", frames},
        {"--frames 100000001", frames},
        {"--frames -3", frames},
        {"--frames 12junk", frames},
        {"--frames +5", frames},
        {"--frames ''", frames},
        {"--seed -1", seed},
        {"--seed 18446744073709551616", seed},
        {"--seed 0x10", seed},
        {"--seed 1e3", seed},
        {"--size 1280x720junk", size},
        {"--size 1280x", size},
        {"--size x720", size},
        {"--size 4294967296x720", size},
        {"--size 1280x-720", size},
        {"--size 15x720", size},
        {"--set nosuch=1", set},
        {"--set enemyCout", set},
        {"--set enemyCout=2.5", "--set enemyCout=2.5: enemyCout takes a whole number from 0 to 11"},
        {"--set timeRate=inf", "--set timeRate=inf: timeRate takes a number from 0 to 600"},
        {"--set readyTime=nan", "--set readyTime=nan: readyTime takes a number from 0 to 60"},
        {"--set 'timeRate= 2'", "--set timeRate= 2: timeRate takes a number from 0 to 600"},
        {"--lang fr", "--lang needs zh or en"},
        {"--lang", "--lang needs zh or en"},
    };
    // One frame is asked for, so that a value wrongly accepted still ends quickly in most rows and
    // shows up as a wrong exit code.
    for (const Refused& c : cases) {
        const RunResult run = bumper(std::string("--headless --frames 1 ") + c.args + data());
        EXPECT_EQ(run.code, 2) << c.args << ": " << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.args << ": " << run.output;
    }
    // The other side of the check: the ends of the ranges, 0 and 2^64 - 1, and a fractional value
    // for a tunable that takes one, are accepted.
    for (const char* args : {"--frames 0 --seed 18446744073709551615", "--frames 2 --seed 0 --set timeRate=1.5"}) {
        const RunResult run = bumper(std::string("--headless ") + args + data());
        EXPECT_EQ(run.code, 0) << args << ": " << run.output;
    }
}

// A tuning value beyond its range would make a match that never ends or memory without bound
// (2^31 nicknames, a clock that never runs out): it is cut to the range with one line, and the
// run goes on.
TEST_F(CommandLine, TuningOutsideItsRangeIsCutToItWithOneLine) {
    // Finite numbers outside the range are cut, while inf, nan and fractions for whole-number
    // tunables are refused in the test above. 1e20 does not fit a 64-bit integer and 1e39 does not
    // fit a float, yet both must land on the upper limit, 11 and 600.
    const Refused cases[] = {
        {"enemyCout=2147483647", "--set enemyCout=2147483647: enemyCout takes a whole number from 0 to 11; using 11"},
        {"enemyCout=1e20", "--set enemyCout=1e20: enemyCout takes a whole number from 0 to 11; using 11"},
        {"enemyCout=-1", "--set enemyCout=-1: enemyCout takes a whole number from 0 to 11; using 0"},
        {"maxLandscpe=1e8", "--set maxLandscpe=1e8: maxLandscpe takes a whole number from 0 to 100; using 100"},
        {"originalSpeed=1e30", "--set originalSpeed=1e30: originalSpeed takes a number from 0 to 20; using 20"},
        {"timeRate=1e39", "--set timeRate=1e39: timeRate takes a number from 0 to 600; using 600"},
        {"readyTime=-1", "--set readyTime=-1: readyTime takes a number from 0 to 60; using 0"},
    };
    for (const Refused& c : cases) {
        const RunResult run = bumper(std::string("--headless --frames 1 --set ") + c.args + data());
        EXPECT_EQ(run.code, 0) << c.args << ": " << run.output;
        // The line break is part of the search, so the message has to end right after the value
        // used: "using 11" does not match "using 110".
        EXPECT_NE(run.output.find(std::string(c.line) + "\n"), std::string::npos) << c.args << ": " << run.output;
    }
}

// Every tunable is listed once with its default and range, from the one table.
TEST_F(CommandLine, SetListShowsEveryTunableWithItsDefaultAndRange) {
    const RunResult run = bumper("--set list");
    ASSERT_EQ(run.code, 0) << run.output;
    std::istringstream lines(run.output);
    std::size_t listed = 0;
    // Counts each line of output, and each has to name a known tunable; a heading or a blank line
    // would fail the lookup below.
    for (std::string name, to, line; std::getline(lines, line); ++listed) {
        double fallback = 0, lowest = 0, highest = 0;
        // A line is read as name, default, lowest, one word and highest, parted by white space.
        // The word between the two bounds is only stepped over.
        std::istringstream(line) >> name >> fallback >> lowest >> to >> highest;
        const Tunable* t = findTunable(name);
        ASSERT_NE(t, nullptr) << line;
        // Compared as floats, because a decimal read as a double can differ from a float's exact
        // value: 0.1 read as a double is not equal to 0.1f, but becomes equal once narrowed.
        EXPECT_EQ(static_cast<float>(fallback), static_cast<float>(t->defaultValue())) << line;
        EXPECT_EQ(lowest, t->lowest) << line;
        EXPECT_EQ(highest, t->highest) << line;
    }
    // The loop shows that what is listed exists in the table; the count shows when a tunable is
    // left out of the list.
    EXPECT_EQ(listed, tunables().size());
}

// Options as Linux programs take them: a value after "=" or as the next argument, short names
// for the common four, "--" ending the options.
TEST_F(CommandLine, OptionsTakeTheirValuesEitherWayAndShortNames) {
    // Both spellings of a value, the short and long names, and the refusals. In the row with "--",
    // the words after it are no longer options, so --frames is reported as a stray argument.
    const struct {
        std::string args;
        int code;
        const char* output;
    } cases[] = {
        {"--headless --frames=3 --seed=7 --scene=TestScene", 0, ""},
        {"--headless --frames 3 --seed 7 --scene TestScene", 0, ""},
        {"-V", 0, "bumper 1.0.0"},
        {"--version", 0, "bumper 1.0.0"},
        {"-h", 0, "Usage: bumper [options]"},
        {"--help", 0, "  -q, --quiet "},
        {"--headless=yes --frames 1", 2, "--headless takes no value\n"},
        {"--headless --frames=", 2, "--frames needs a count from 0 to 100000000\n"},
        {"--headless -- --frames 1", 2, "unexpected argument --frames: the game takes options only (see --help)\n"},
        {"--headless stray", 2, "unexpected argument stray: the game takes options only (see --help)\n"},
        {"-x", 2, "unknown option -x (see --help)\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = bumper(c.args + data());
        EXPECT_EQ(run.code, c.code) << c.args << ": " << run.output;
        // A refusal is compared whole: the one line must be the entire output, with no log lines
        // around it. For a run that succeeds, finding the text somewhere is enough.
        if (c.code == 2) EXPECT_EQ(run.output, c.output) << c.args;
        else EXPECT_NE(run.output.find(c.output), std::string::npos) << c.args << ": " << run.output;
    }
}

// -q leaves the errors only, -v tells more of the run and each step of the game with its frame.
TEST_F(CommandLine, QuietLeavesErrorsOnlyAndVerboseTellsTheRun) {
    const std::string shot = (dir_ / "shot.png").string();
    // Asks for a picture because writing one logs an info line, which serves below as the sign of
    // normal output.
    const std::string args = "--scene TestScene --size 160x90 --frames 2 --screenshot " + shot + data();
    // The plain run comes first: it shows that the line is there by default, without which its
    // absence under -q would prove nothing.
    EXPECT_NE(bumper(args).output.find("[info] screenshot written"), std::string::npos);
    const RunResult quiet = bumper("-q " + args);
    EXPECT_EQ(quiet.code, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("[info]"), std::string::npos) << quiet.output;
    // An unknown scene makes a quiet run fail, which shows that errors still come through.
    EXPECT_NE(bumper("--quiet --headless --scene NoSuchScene" + data()).output.find("[error]"), std::string::npos);
    // LANG is given again in front of the game and replaces the empty one that bumper() sets; the
    // other language variables stay empty, so the log has to name LANG as the source.
    const RunResult verbose = bumper("-v " + args, "LANG=en_GB.UTF-8");
    EXPECT_NE(verbose.output.find("[info] language: en (from LANG)"), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("[info] settings: " + (dir_ / "settings.json").string()), std::string::npos)
        << verbose.output;
    EXPECT_NE(verbose.output.find("[info] frame 1: scene TestScene"), std::string::npos) << verbose.output;
}

// A scene that cannot be loaded says why and fails the run, headless or drawn into a picture.
TEST_F(CommandLine, ASceneThatCannotBeLoadedFailsTheRun) {
    fs::create_directories(dir_ / "assets" / "scenes");
    // Valid JSON with a component type the game does not know, so the failure comes from building
    // the scene and not from parsing the file.
    std::ofstream(dir_ / "assets" / "scenes" / "Broken.json") << R"({"roots": [{"components": [{"type": "Nope"}]}]})";
    // Passed in front of the game as part of its environment, so that the run looks for scenes in
    // the test's folder.
    const std::string assets = "BUMPER_ASSETS=" + (dir_ / "assets").string();
    const fs::path shot = dir_ / "shot.png";
    // Each kind of failure, a missing scene and a broken one, is tried headless and with a
    // picture.
    const struct {
        std::string args;
        const char* why;
    } cases[] = {
        {"--headless --frames 1 --scene NoSuchScene", "scenes/NoSuchScene: resource not found"},
        {"--frames 1 --size 320x180 --scene NoSuchScene --screenshot " + shot.string(),
         "scenes/NoSuchScene: resource not found"},
        {"--headless --frames 1 --scene Broken", "scenes/Broken: unknown component 'Nope' on node 'Node'"},
        {"--frames 1 --size 320x180 --scene Broken --screenshot " + shot.string(),
         "scenes/Broken: unknown component 'Nope'"},
    };
    for (const auto& c : cases) {
        const RunResult run = bumper(c.args + data(), assets);
        EXPECT_NE(run.code, 0) << c.args << ": " << run.output;
        EXPECT_NE(run.output.find(c.why), std::string::npos) << c.args << ": " << run.output;
        EXPECT_NE(run.output.find("cannot be loaded"), std::string::npos) << c.args << ": " << run.output;
        // The rows share one picture path and none may create it, so nothing has to be removed
        // between them.
        EXPECT_FALSE(fs::exists(shot)) << c.args << ": no picture of a scene that is not there";
    }
}

// The game's own first scene is checked like a named one: a broken start scene is refused,
// not drawn as an empty screen.
TEST_F(CommandLine, ABrokenStartSceneFailsTheRun) {
    // No --scene is given below: the game picks StartScene itself and reads this file through
    // BUMPER_ASSETS.
    fs::create_directories(dir_ / "assets" / "scenes");
    std::ofstream(dir_ / "assets" / "scenes" / "StartScene.json")
        << R"({"roots": [{"components": [{"type": "Nope"}]}]})";
    const fs::path shot = dir_ / "shot.png";
    const RunResult run = bumper("--frames 1 --size 320x180 --screenshot " + shot.string() + data(),
                                 "BUMPER_ASSETS=" + (dir_ / "assets").string());
    // Exactly 1, where refused arguments give 2: the command line is in order and the run itself
    // fails.
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("scenes/StartScene: unknown component 'Nope'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the start scene cannot be loaded"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(shot));
}

// A copied game finds the data that sits beside its binary.
TEST_F(CommandLine, DataBesideTheBinaryIsFound) {
    // The binary goes into game/bin and its data into game/assets, one level up from the binary.
    fs::create_directories(dir_ / "game" / "bin");
    fs::create_directories(dir_ / "game" / "assets" / "scenes");
    // copy_file carries the permissions over, so the copy can be executed.
    fs::copy_file(BUMPER_EXECUTABLE, dir_ / "game" / "bin" / "bumper");
    std::ofstream(dir_ / "game" / "assets" / "scenes" / "OnlyBesideTheBinary.json")
        << R"({"roots": [{"name": "Here"}]})";
    const std::string command = "SDL_VIDEODRIVER=none SDL_AUDIODRIVER=none " +
                                (dir_ / "game" / "bin" / "bumper").string() +
                                " --headless --scene OnlyBesideTheBinary --frames 2" + data() + " 2>&1";
    // The scene has a name that is written only beside the copy, so an exit code of 0 means the
    // data was found from the binary's own place.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// The settings' folder is checked at start, not at the first save when the choices would be lost.
TEST_F(CommandLine, ADataFolderThatCannotHoldTheSettingsIsRefused) {
    std::ofstream(dir_ / "a-file") << "x";
    const fs::path readOnly = dir_ / "read-only";
    fs::create_directories(readOnly);
    // Others may read and enter the folder but not write, so the other user chosen below gets as
    // far as the write and fails there.
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    // Permissions do not stop root: the game is started as another user.
    const std::string asAnotherUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    // Only the read-only folder needs the other user; a file in place of a folder and an empty
    // name are refused for root as well.
    const struct {
        std::string dir;
        const char* line;
        std::string before;
    } cases[] = {
        {(dir_ / "a-file").string(), "not a folder", ""},
        {"''", "no folder named", ""},
        {readOnly.string(), "cannot be written in", asAnotherUser},
    };
    for (const auto& c : cases) {
        // data() is left out, since --data-dir is the option under test.
        const RunResult run = bumper("--headless --frames 1 --data-dir " + c.dir, c.before);
        EXPECT_EQ(run.code, 2) << c.dir << ": " << run.output;
        // The shell turns '' into an empty argument, so the message shows nothing between its
        // quotes: "--data-dir '': no folder named".
        EXPECT_NE(run.output.find(std::string("--data-dir '") + (c.dir == "''" ? "" : c.dir) + "': " + c.line),
                  std::string::npos)
            << c.dir << ": " << run.output;
    }
    // Gives the owner write permission back before the fixture removes the tree; without it, a
    // user other than root could not delete anything inside this folder.
    fs::permissions(readOnly, fs::perms::owner_all);
}

// The folder from the environment is checked as the one from the command line, where the run
// would keep its settings there; a run that keeps them in memory needs none.
TEST_F(CommandLine, ADataFolderFromTheEnvironmentThatCannotHoldTheSettingsIsRefused) {
    // Two ways to block the game's folder: a file where XDG_DATA_HOME itself points, and a file
    // named bumper inside a proper home folder.
    std::ofstream(dir_ / "a-file") << "x";
    fs::create_directories(dir_ / "home");
    std::ofstream(dir_ / "home" / "bumper") << "x";
    // Under a-file the folder bumper cannot be made, and the system's reason is part of the line;
    // under home the path exists but is a file, so no attempt to make it is reported.
    const struct {
        std::string env;
        std::string line;
    } cases[] = {
        {"XDG_DATA_HOME=" + (dir_ / "a-file").string(),
         "the data folder '" + (dir_ / "a-file" / "bumper").string() + "': cannot be made (Not a directory)"},
        {"XDG_DATA_HOME=" + (dir_ / "home").string(),
         "the data folder '" + (dir_ / "home" / "bumper").string() + "': not a folder"},
    };
    for (const auto& c : cases) {
        // Run without --data-dir, which would take the place of the folder from the environment.
        const RunResult run = bumper("--headless --frames 1", c.env);
        EXPECT_EQ(run.code, 2) << c.env << ": " << run.output;
        EXPECT_NE(run.output.find(c.line + " (--data-dir names another)\n"), std::string::npos)
            << c.env << ": " << run.output;
        // The same environment with --matches and no --data-dir starts normally, so the folder is
        // checked only for a run that would write to it.
        EXPECT_EQ(bumper("--headless --matches 1 --frames 1", c.env).code, 0) << c.env << ": the store is in memory";
    }
}

}  // namespace
