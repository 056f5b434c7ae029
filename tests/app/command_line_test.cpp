// Runs the game's executable the way CI and players do.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/PngFile.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int code;
    std::string output;
};

RunResult bumper(const std::string& args) {
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + BUMPER_EXECUTABLE + " " + args + " 2>&1";
    RunResult run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CommandLine : public ::testing::Test {
protected:
    CommandLine() : dir_(fs::temp_directory_path() / ("bumper_cli_" + std::to_string(::getpid()))) { fs::create_directories(dir_); }
    ~CommandLine() override { fs::remove_all(dir_); }
    std::string data() const { return " --data-dir " + dir_.string(); }
    fs::path dir_;
};

TEST_F(CommandLine, ScreenshotDrawsTheSceneOffScreenIntoAPng) {
    const fs::path shot = dir_ / "shot.png";
    const RunResult run = bumper("--scene TestScene --size 320x180 --frames 5 --screenshot " + shot.string() + data());
    ASSERT_EQ(run.code, 0) << run.output;
    const engine::Picture p = engine::loadPng(shot);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 180);
}

TEST_F(CommandLine, HeadlessRunsOpenNoWindowAndPlayNoSound) {
    // With no video or audio driver at all, only a headless run can work.
    const std::string command = std::string("SDL_VIDEODRIVER=none SDL_AUDIODRIVER=none ") + BUMPER_EXECUTABLE +
                                " --headless --scene TestScene --frames 20" + data() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(CommandLine, BadArgumentsAreRefused) {
    for (const char* args : {"--size 12", "--screenshot", "--headless --screenshot x.png", "--frames -3", "--bogus"}) {
        const RunResult run = bumper(args + data());
        EXPECT_EQ(run.code, 2) << args << ": " << run.output;
    }
}

}  // namespace
