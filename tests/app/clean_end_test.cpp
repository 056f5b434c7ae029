// A run ends cleanly however it is asked to: a signal ends it as a window's close does, and a run
// that could not keep the player's choices says so and fails.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game started in the background, its output and log in files.
class Started {
public:
    Started(const fs::path& dir, const std::vector<std::string>& args) : out_(dir / "out.txt"), log_(dir / "log.txt") {
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        if (!std::freopen(out_.c_str(), "w", stdout) || !std::freopen(log_.c_str(), "w", stderr)) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(BUMPER_EXECUTABLE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(BUMPER_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    ~Started() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits (at most a minute) until `ready` holds; false when the game ended or the time ran out.
    template <class Ready>
    bool waitFor(Ready ready) const {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             std::chrono::steady_clock::now() < until;) {
            if (ready()) return true;
            if (::waitpid(pid_, nullptr, WNOHANG) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Whether the game handles the signal: its handler is in place.
    bool catches(int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }
    // Sends the signal and waits for the end; the exit code, or -1 when the signal killed it.
    int stopWith(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() const { return readAll(out_); }
    std::string log() const { return readAll(log_); }

private:
    fs::path out_, log_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

class CleanEnd : public ::testing::TestWithParam<int> {
protected:
    CleanEnd() : dir_(fs::temp_directory_path() / ("bumper_clean_end_" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~CleanEnd() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(CleanEnd, ASignalEndsARunOfMatchesWithItsTotalsAndItsRecordingClosed) {
    const std::string recording = (dir_ / "run.jsonl").string();
    Started game(
        dir_, {"--headless", "--matches", "100000", "--seed", "4", "--data-dir", dir_.string(), "--record", recording});
    ASSERT_TRUE(game.waitFor([&] { return game.out().find("match    1 ") != std::string::npos; })) << game.log();
    EXPECT_EQ(game.stopWith(GetParam()), 0) << game.log();
    const std::string out = game.out();
    EXPECT_NE(out.find("\ntotal "), std::string::npos) << out;
    const std::string file = readAll(recording);
    EXPECT_NE(file.rfind("{\"end\":"), std::string::npos) << "the recording has its end line";
    EXPECT_TRUE(fs::exists(dir_ / "settings.json"));
}

TEST_P(CleanEnd, ASignalEndsAPlainHeadlessRun) {
    Started game(dir_, {"--headless", "--frames", "100000000", "--data-dir", dir_.string()});
    ASSERT_TRUE(game.waitFor([&] { return game.catches(SIGTERM) && game.catches(SIGINT); })) << game.log();
    EXPECT_EQ(game.stopWith(GetParam()), 0) << game.log();
    EXPECT_NE(game.log().find(std::string("[info] ") + (GetParam() == SIGINT ? "SIGINT" : "SIGTERM") +
                              ": the run ends here\n"),
              std::string::npos)
        << game.log();
}

INSTANTIATE_TEST_SUITE_P(Signals, CleanEnd, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGINT ? "Sigint" : "Sigterm");
                         });

// Every save of the run fails (a disk that takes no byte more): the run says so and fails.
TEST(FinalSave, ARunWhoseLastSaveFailedExitsNonZeroWithItsLine) {
    const fs::path dir = fs::temp_directory_path() / ("bumper_final_save_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // An ignored SIGXFSZ stays ignored through exec, so that the writes fail instead of killing
    // the game; its log comes through a pipe, which the limit does not reach.
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy sh -c \"trap '' XFSZ; ulimit -f 0; "
        "exec " BUMPER_EXECUTABLE " --headless --matches 1 --seed 3 --data-dir " +
        dir.string() + "\" 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string log;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) log += buffer;
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << log;
    EXPECT_NE(
        log.find("[error] " + (dir / "settings.json").string() + ": the last settings of the run could not be saved\n"),
        std::string::npos)
        << log;
    fs::remove_all(dir);
}

}  // namespace
