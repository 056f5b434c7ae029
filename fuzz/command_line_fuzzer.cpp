// The command line's promises, checked on hostile arguments: it stops with 0 (what --help,
// --version or --set list ask for) or 2 (one line for what it refuses), or goes on with options
// the run can use: counts, sizes and tuning values in their ranges, each tuning value written as
// the recorder writes it reading back the same. Nothing crashes.
//
// An input is the arguments, each ended by a NUL byte. The fuzzer runs in a folder of its own,
// and leaves out inputs whose --data-dir could name a folder outside it (the check makes one).
//
// BUMPER_FUZZ_DICT=FILE writes a dictionary of every option and tuning constant and exits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "ScratchFolder.h"
#include "app/CommandLine.h"
#include "engine/assets/Texts.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const std::string& promise) {
    // stdout and stderr are closed while fuzzing (the help, the refusals); the reason goes to
    // stdout all the same, for a finding replayed by hand.
    std::printf("broken promise: %s\n", promise.c_str());
    std::fflush(stdout);
    std::abort();
}

const fs::path& ownFolder() { return scratchFolder("command-line"); }

// The command line is read in the fuzzer's own folder, where a --data-dir is made; libFuzzer
// reads its corpus between inputs, from where it was started.
int readInOwnFolder(std::vector<char*>& argv, Options& options) {
    const fs::path started = fs::current_path();
    fs::current_path(ownFolder());
    const int code = parseCommandLine(static_cast<int>(argv.size()) - 1, argv.data(), options);
    fs::current_path(started);
    return code;
}

std::vector<std::string> argumentsOf(std::string_view data) {
    std::vector<std::string> args{"bumper"};
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = std::min(data.find('\0', start), data.size());
        args.emplace_back(data.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

bool staysInOwnFolder(const std::vector<std::string>& args) {
    bool namesDataDir = false, leaves = false;
    for (const std::string& a : args) {
        namesDataDir = namesDataDir || a.find("data-dir") != std::string::npos;
        leaves = leaves || a.find('/') != std::string::npos || a.find("..") != std::string::npos;
    }
    return !(namesDataDir && leaves);
}

void checkUsable(const Options& o) {
    if (o.frames < -1 || o.frames > 100000000) broken("--frames is a count the run can take");
    if (o.width < 16 || o.width > 16384 || o.height < 16 || o.height > 16384) broken("--size is a window's size");
    if (o.run.matches && (*o.run.matches < 1 || *o.run.matches > 100000000)) broken("--matches is 1 or more");
    if (o.jobs && (*o.jobs < 1 || *o.jobs > 1024)) broken("--jobs is from 1 to 1024");
    if (o.language && !engine::Texts::known(*o.language)) broken("--lang is a known language");
    for (const TuningSetting& s : o.settings) {
        if (!s.usable()) broken("a --set taken names a tuning constant and a value of its kind");
        if (!(s.value >= s.tunable->lowest && s.value <= s.tunable->highest)) broken("a --set taken is in its range");
        if (s.tunable->whole() && s.value != std::trunc(s.value)) broken("a whole --set is whole");
        const TuningSetting again = readTuning(s.text());
        if (again.tunable != s.tunable || again.value != s.value || again.cut || again.refused)
            broken("a --set reads back the same from its text: " + s.text());
    }
}

// The options as --help lists them, and values at the edges of their ranges.
constexpr std::string_view kWords =
    "--headless --frames --seed --data-dir --scene --screenshot --size --fullscreen --no-vsync --matches "
    "--jobs --json --report-memory --record --replay --set --lang --quiet --verbose --version --help -q "
    "-v -V -h -- = x list zh en nan inf 1e400 -1 18446744073709551616 2147483648 100000001";

void writeDictionary(const char* path) {
    std::ofstream out(path);
    for (std::size_t start = 0; start < kWords.size();) {
        const std::size_t end = std::min(kWords.find(' ', start), kWords.size());
        const std::string_view word = kWords.substr(start, end - start);
        out << '"' << word << "\"\n\"" << word << "\\x00\"\n";
        start = end + 1;
    }
    for (const Tunable& t : tunables()) out << '"' << t.name << "=\"\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dict = std::getenv("BUMPER_FUZZ_DICT")) {
        writeDictionary(dict);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = argumentsOf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!staysInOwnFolder(args)) return 0;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Options options;
    const int code = readInOwnFolder(argv, options);
    if (code != -1 && code != 0 && code != 2) broken("the command line stops with 0 or 2, or goes on");
    if (code == -1) checkUsable(options);
    return 0;
}
