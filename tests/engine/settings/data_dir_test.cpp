/*
 * Checks where the settings folder is placed by asking for it under temporary values of HOME and
 * XDG_DATA_HOME, which are put back after each case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/settings/Settings.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the change, since setenv or unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsDataDir, FollowsTheXdgDataHomeElseTheHomeFolder) {
    struct Case {
        std::optional<std::string> xdg;
        std::string folder;
    };
    // An empty XDG_DATA_HOME counts as unset, so the last two cases both fall back to .local/share
    // below HOME.
    for (const Case& c : {Case{"/srv/data", "/srv/data/bumper"}, Case{std::nullopt, "/home/pat/.local/share/bumper"},
                          Case{"", "/home/pat/.local/share/bumper"}}) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        ScopedEnv home("HOME", "/home/pat");
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(engine::Settings::defaultDataDir(), std::filesystem::path(c.folder));
    }
}

}  // namespace
