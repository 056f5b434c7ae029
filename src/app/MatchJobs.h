#pragma once

#include <cstdint>
#include <functional>

#include "scene/MatchSummary.h"

// `--matches N --jobs J`: the N matches played by J worker processes at once, each match in a
// fresh process of its own, as `--matches 1 --seed S` plays it with S the run's seed plus the
// match's number less one. So the lines are the same, in the same order, for any J; match i's
// line carries its own seed, which replays it alone. Each worker's log is passed on whole, in
// the order of the matches.
struct MatchJobsOptions {
    int matches = 1;
    int jobs = 1;
    std::uint64_t seed = 0;
    bool json = false;
    bool reportMemory = false;
};

// Forks one worker per match, at most `jobs` at a time. In the worker, `playOne(seed, report)`
// plays its one match and hands it to `report`; its return value is the worker's exit code.
// Returns the run's exit code: 0 when every match ended.
int runMatchJobs(const MatchJobsOptions& options,
                 const std::function<int(std::uint64_t seed, std::function<void(const MatchResult&)> report)>& playOne);
