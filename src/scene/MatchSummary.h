#pragma once

#include <array>
#include <optional>
#include <string>

// One match as the player saw it: the island, the place and kills the result page showed, how
// long the cars drove, the rank level before and after, and who knocked the player out.
struct MatchResult {
    int number = 0;  // 1 for the run's first match
    std::string island;
    int cars = 0;
    int place = 0;
    int kills = 0;
    double seconds = 0.0;
    int levelBefore = 0;
    int levelAfter = 0;
    std::string knockedOutBy;  // the rival's shown name; empty when nobody gets the credit

    bool won() const { return place == 1; }
};

// Watches the match scene after each frame and hands over each match once its result page shows.
// It only reads: the match-wide state, the car registry and the result page's texts.
class MatchSummary {
public:
    // A match whose result page came up in the frame just run.
    std::optional<MatchResult> update(double now);
    int finished() const { return finished_; }
    // Between the end of the countdown and the result page.
    bool running() const { return running_; }
    // Whether a result page is up.
    static bool resultShowing();
    // The running match is given up without a result (it could not end); the next one counts on.
    void abandon();

private:
    void begin(double now);

    bool running_ = false;  // between the countdown's end and the result page
    bool over_ = false;
    MatchResult current_;
    double startedAt_ = 0.0;
    int finished_ = 0;
};

// The run's totals over its matches.
struct MatchTotals {
    static constexpr int kMostCars = 32;

    int matches = 0;
    int wins = 0;
    double kills = 0.0;
    double seconds = 0.0;
    double places = 0.0;
    std::array<int, kMostCars + 1> byPlace{};  // matches per place; the last slot takes any beyond

    void add(const MatchResult& r);
    double meanPlace() const { return matches ? places / matches : 0.0; }
    double meanKills() const { return matches ? kills / matches : 0.0; }
    double meanSeconds() const { return matches ? seconds / matches : 0.0; }
    double winRate() const { return matches ? static_cast<double>(wins) / matches : 0.0; }
};
