#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the game's executable as a player or a script does, keeping its output and its log
// apart, in a folder of its own that also holds its settings.
class RunBumper {
public:
    struct Result {
        int code = -1;
        std::string out;  // stdout: the match lines
        std::string log;  // stderr: the log
        std::vector<std::string> lines() const {
            std::vector<std::string> all;
            std::istringstream in(out);
            for (std::string line; std::getline(in, line);) all.push_back(line);
            return all;
        }
    };

    explicit RunBumper(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~RunBumper() { std::filesystem::remove_all(dir_); }
    RunBumper(const RunBumper&) = delete;
    RunBumper& operator=(const RunBumper&) = delete;

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    Result operator()(const std::string& args) const {
        const std::string err = file("stderr.txt");
        // The default data folder is the run's own, so that no test reads or writes a player's;
        // the texts are the default language's, whatever the machine's locale.
        const std::string command = "LANGUAGE= LC_ALL= LC_MESSAGES= LANG= XDG_DATA_HOME=" + dir_.string() +
                                    " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + BUMPER_EXECUTABLE + " " +
                                    args + " 2>" + err;
        Result r;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) r.out += buffer;
        const int status = pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err, std::ios::binary);
        r.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }

private:
    std::filesystem::path dir_;
};
