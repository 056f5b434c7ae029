// A soak of whole seeded matches through the real executable: every one must end, and the log may
// hold only the error lines the game's own rules write. Under the sanitizers a report fails the
// run by itself; the log is searched for one as well, in case it was not fatal.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunBumper.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// About a minute on one core either way (half that on two workers): the sanitized build plays about a
// twelfth as fast.
constexpr int kMatches = kSanitized ? 25 : 250;
constexpr int kSeed = 20261224;

// What the rules print at error level as they play: the default name, the weight credited to
// the car that pushed another in, and the traced pages' lines.
const std::regex kExpectedErrors[] = {
    std::regex(R"(my name is .+)"),
    std::regex(R"((enemy\d+|MainPalyer)quality add \d+(\.\d+)?)"),
    std::regex(R"(OnReceiveData is .*)"),
    std::regex(R"(Message type is \w+ .*)"),
    std::regex(R"(oxu the page ShowInfoPage Refresh\.)"),
};

bool expected(const std::string& error) {
    for (const std::regex& r : kExpectedErrors)
        if (std::regex_match(error, r)) return true;
    return false;
}

TEST(Soak, SeededMatchesEndWithNoUnexpectedErrorAndNoSanitizerReport) {
    RunBumper bumper("bumper_soak");
    const RunBumper::Result run =
        bumper("--headless --matches " + std::to_string(kMatches) + " --seed " + std::to_string(kSeed) + " --jobs 2");
    ASSERT_EQ(run.code, 0) << run.log.substr(run.log.size() > 4000 ? run.log.size() - 4000 : 0);
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMatches) + 1) << run.out;
    EXPECT_EQ(lines.back().rfind("total " + std::to_string(kMatches) + " matches", 0), 0u) << lines.back();

    std::istringstream log(run.log);
    int unexpected = 0;
    for (std::string line; std::getline(log, line);) {
        EXPECT_EQ(line.find("runtime error:"), std::string::npos) << line;
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
        const std::string prefix = "[error] ";
        if (line.rfind(prefix, 0) != 0 || expected(line.substr(prefix.size()))) continue;
        if (++unexpected <= 20) ADD_FAILURE() << "unexpected error line: " << line;
    }
    EXPECT_EQ(unexpected, 0);
}

}  // namespace
