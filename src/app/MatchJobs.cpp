/*
 * Plays matches in forked workers and prints their results in match order, whatever order they end
 * in. Each worker has two pipes to the parent: one for a JSON record of its result, one for its
 * log. JobRun::run() keeps up to the allowed number of workers going, wait() gathers their output
 * and exit status into ended_, and emit() prints a match when its turn comes and adds it to the
 * totals. A worker leaves through _exit() and never returns into the parent's loop.
 */
#include "app/MatchJobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MatchRun.h"

namespace {

// What a worker sends back: its match with the seconds in full, so that the printed line and
// the totals are those of a run in one process, and its memory.
std::string recordOf(const MatchResult& r, const MatchRun::Memory& memory) {
    // The keys must match those parseRecord() reads. The match's number is not sent, as the parent
    // knows it. With "replace", a name that isn't valid UTF-8 is mended instead of making dump()
    // throw.
    const nlohmann::json j = {{"island", r.island},         {"cars", r.cars},
                              {"place", r.place},           {"kills", r.kills},
                              {"seconds", r.seconds},       {"levelBefore", r.levelBefore},
                              {"levelAfter", r.levelAfter}, {"knockedOutBy", r.knockedOutBy},
                              {"peakKb", memory.peakKb},    {"nowKb", memory.nowKb}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

struct Played {
    MatchResult result;
    MatchRun::Memory memory;
};

std::optional<Played> parseRecord(const std::string& text) {
    // Parsing without exceptions turns empty or broken text into a value that is no object. A
    // missing key or a wrong type does throw, and the catch below makes that an empty result too.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    try {
        Played p;
        p.result.island = j.at("island").get<std::string>();
        p.result.cars = j.at("cars").get<int>();
        p.result.place = j.at("place").get<int>();
        p.result.kills = j.at("kills").get<int>();
        p.result.seconds = j.at("seconds").get<double>();
        p.result.levelBefore = j.at("levelBefore").get<int>();
        p.result.levelAfter = j.at("levelAfter").get<int>();
        p.result.knockedOutBy = j.at("knockedOutBy").get<std::string>();
        p.memory.peakKb = j.at("peakKb").get<long>();
        p.memory.nowKb = j.at("nowKb").get<long>();
        return p;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        // write() may take only part of the text, so the loop goes on from there. Other errors end
        // it quietly; the parent then finds the record incomplete and reports the match as having
        // no result.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A worker as the run sees it: its pipes (the record, the log) until they close, then its end.
struct Worker {
    int match = 0;
    pid_t pid = -1;
    int record = -1;
    int log = -1;
    std::string recordText;
    std::string logText;
    bool open() const { return record >= 0 || log >= 0; }
};

struct Ended {
    std::string recordText;
    std::string logText;
    int status = 0;
};

class JobRun {
public:
    JobRun(const MatchJobsOptions& options,
           const std::function<int(std::uint64_t, std::function<void(const MatchResult&)>)>& playOne)
        : options_(options), playOne_(playOne) {}

    int run() {
        int next = 1;
        // With 2 jobs and 3 matches, 1 and 2 start. If 2 ends first it stays in ended_ while 3
        // starts; once 1 ends, 1 and 2 are printed together.
        while (printed_ <= options_.matches) {
            while (static_cast<int>(running_.size()) < options_.jobs && next <= options_.matches)
                if (!start(next++)) return 1;
            wait();
            while (ended_.count(printed_)) emit(printed_++);
        }
        std::fputs((MatchRun::totalsLine(totals_, options_.seed, options_.json,
                                         options_.reportMemory ? std::optional(memory_) : std::nullopt) +
                    "\n")
                       .c_str(),
                   stdout);
        std::fflush(stdout);
        return code_;
    }

private:
    // With seed 100, match 3 gets 102.
    std::uint64_t seedOf(int match) const { return options_.seed + static_cast<std::uint64_t>(match - 1); }

    bool start(int match) {
        int record[2], log[2];
        if (::pipe(record) != 0) return failed("pipe");
        if (::pipe(log) != 0) return ::close(record[0]), ::close(record[1]), failed("pipe");
        // Whatever is buffered would otherwise be written again by the worker.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) return failed("fork");
        // Only the parent gets past this line. It must close its write ends, because a pipe
        // reports its end only when no process can write to it any more.
        if (pid == 0) work(match, record[1], log[1], {record[0], log[0]});
        ::close(record[1]);
        ::close(log[1]);
        running_.push_back({match, pid, record[0], log[0], {}, {}});
        return true;
    }

    [[noreturn]] void work(int match, int record, int log, std::vector<int> parentEnds) {
        // The fork also copied the read ends of the other running workers. Those already closed
        // are -1, for which close() merely fails.
        for (const Worker& w : running_) parentEnds.insert(parentEnds.end(), {w.record, w.log});
        for (int fd : parentEnds) ::close(fd);
        ::dup2(log, STDERR_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet >= 0 ? quiet : log, STDOUT_FILENO);
        const int code = playOne_(
            seedOf(match), [record](const MatchResult& r) { writeAll(record, recordOf(r, MatchRun::readMemory())); });
        // _exit() doesn't flush stdio, so buffered log text would be lost without this.
        std::fflush(nullptr);
        ::_exit(code);
    }

    bool failed(const char* what) {
        std::fprintf(stderr, "--jobs: %s failed: %s\n", what, std::strerror(errno));
        return false;
    }

    // Reads what the workers wrote until one of them has ended.
    void wait() {
        std::vector<pollfd> fds;
        for (const Worker& w : running_)
            for (int fd : {w.record, w.log})
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        // No timeout: sleeps until a pipe has data or is closed. A closed pipe shows up in revents
        // without being asked for.
        if (!fds.empty() && ::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        for (const pollfd& p : fds)
            if (p.revents) readFrom(p.fd);
        for (auto w = running_.begin(); w != running_.end();) {
            if (w->open()) {
                ++w;
                continue;
            }
            Ended& e = ended_[w->match];
            // Waits only once both pipes have closed; waiting earlier could hang on a worker
            // blocked by a full pipe.
            while (::waitpid(w->pid, &e.status, 0) < 0 && errno == EINTR) {
            }
            e.recordText = std::move(w->recordText);
            e.logText = std::move(w->logText);
            w = running_.erase(w);
        }
    }

    void readFrom(int fd) {
        for (Worker& w : running_) {
            if (fd != w.record && fd != w.log) continue;
            char buffer[16384];
            // One read per ready pipe, so it doesn't block. Zero bytes means the end, and the
            // descriptor becomes -1 so that open() can turn false.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) return;
            if (n > 0) {
                (fd == w.record ? w.recordText : w.logText).append(buffer, static_cast<std::size_t>(n));
                return;
            }
            ::close(fd);
            (fd == w.record ? w.record : w.log) = -1;
            return;
        }
    }

    void emit(int match) {
        const Ended& e = ended_[match];
        std::fwrite(e.logText.data(), 1, e.logText.size(), stderr);
        std::fflush(stderr);
        const std::optional<Played> played = parseRecord(e.recordText);
        const int exit = WIFEXITED(e.status) ? WEXITSTATUS(e.status) : 1;
        if (played) {
            MatchResult r = played->result;
            r.number = match;
            totals_.add(r);
            // The totals show the highest peak of all workers, but the current memory of the last
            // match printed.
            memory_.peakKb = std::max(memory_.peakKb, played->memory.peakKb);
            memory_.nowKb = played->memory.nowKb;
            std::fputs((MatchRun::matchLine(r, seedOf(match), options_.json,
                                            options_.reportMemory ? std::optional(played->memory) : std::nullopt) +
                        "\n")
                           .c_str(),
                       stdout);
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "match %d (seed %llu) ended without a result: %s %d\n", match,
                         static_cast<unsigned long long>(seedOf(match)), WIFSIGNALED(e.status) ? "signal" : "exit code",
                         WIFSIGNALED(e.status) ? WTERMSIG(e.status) : exit);
        }
        // The first failure in match order decides the run's code, and later matches still play. A
        // worker that exits with 0 but sends no usable record counts as 1.
        if (code_ == 0 && (exit != 0 || !played)) code_ = exit != 0 ? exit : 1;
        ended_.erase(match);
    }

    const MatchJobsOptions& options_;
    const std::function<int(std::uint64_t, std::function<void(const MatchResult&)>)>& playOne_;
    std::vector<Worker> running_;
    std::map<int, Ended> ended_;
    int printed_ = 1;
    MatchTotals totals_;
    MatchRun::Memory memory_;
    int code_ = 0;
};

}  // namespace

int runMatchJobs(const MatchJobsOptions& options,
                 const std::function<int(std::uint64_t, std::function<void(const MatchResult&)>)>& playOne) {
    return JobRun(options, playOne).run();
}
