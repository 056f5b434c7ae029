#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// A folder of this fuzzer's own for the files its inputs make, removed when the process exits.
// Memory-backed when there is one: a save syncs twice, which on a disk takes milliseconds.
inline const std::filesystem::path& scratchFolder(const std::string& name) {
    namespace fs = std::filesystem;
    // Never destroyed, so that the clean-up at exit still finds it.
    static const fs::path* dir = [&name] {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto* d = new fs::path(base / ("bumper-fuzz-" + name + "-" + std::to_string(::getpid())));
        fs::create_directories(*d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*dir, ec);
        });
        return d;
    }();
    return *dir;
}
