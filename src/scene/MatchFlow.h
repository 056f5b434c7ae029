#pragma once

#include <optional>
#include <string>

// Where the run is in the game's flow, in words a bug report or a test driving the game from
// outside can follow: "title", "menu", "countdown", "play", "over" (the match has ended, its
// page is still to come), "win page", "result page"; another scene or page by its name.
class MatchFlow {
public:
    static std::string step();
    // The step after a frame when it is not the one the last call saw.
    std::optional<std::string> changed();

private:
    std::string last_;
};
