/*
 * Turns the program's arguments into an Options, or into an exit code when the program should
 * stop. parseCommandLine() walks them through an Arguments object, tests the value an option needs
 * and stores it at once, so what was read before a refusal stays in Options. The helpers above it
 * read numbers and window sizes strictly and print the help and the tuning constants. Options are
 * judged one by one: whether two of them make sense together, such as --jobs with --matches, is
 * not tested here.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "BumperVersion.h"
#include "app/Arguments.h"
#include "engine/assets/Texts.h"
#include "engine/settings/Settings.h"

// --lang wins, and the environment is asked only without it. The default is named as the reason
// only when that lookup gave none.
std::string chosenLanguage(const Options& options, std::string& why) {
    if (options.language) {
        why = "--lang";
        return *options.language;
    }
    const std::string language = engine::languageFromEnvironment(std::getenv, &why);
    if (why.empty()) why = "the default";
    return language;
}

namespace {

// Needs the options read so far for its language line: "--lang en --help" reports en from --lang,
// while "--help --lang en" stops before --lang is read and reports the environment's choice.
void printHelp(const Options& options) {
    std::string why;
    const std::string language = chosenLanguage(options, why);
    std::puts(
        "Usage: bumper [options]\n"
        "Bumper cars on a shrinking floating island.\n"
        "An option takes its value as --name VALUE or --name=VALUE; -- ends the options.\n"
        "\n"
        "  --headless          run without a window, sound or GPU\n"
        "  --frames N          stop after N frames\n"
        "  --seed N            seed the random numbers (a seeded headless run repeats itself)\n"
        "  --data-dir DIR      keep the settings file in DIR\n"
        "  --scene NAME        start with the scene NAME (default: StartScene)\n"
        "  --screenshot FILE   draw the frames (see --frames, default 30) and save the last as PNG\n"
        "  --size WxH          window size (default 1280x720)\n"
        "  --fullscreen        start in fullscreen (Alt+Enter or F11 switches)\n"
        "  --no-vsync          do not wait for the display between frames\n"
        "  --matches N         the autopilot plays N whole matches (with --frames: whichever ends\n"
        "                      first); one line per match, the totals at the end\n"
        "  --jobs J            with --headless --matches: J worker processes play the matches,\n"
        "                      each in a fresh process as --matches 1 --seed (N's seed + match - 1)\n"
        "                      plays it; the same lines, in order, for any J\n"
        "  --json              those lines as JSON, one object a line\n"
        "  --report-memory     the resident memory in those lines\n"
        "  --record FILE       write the seed and every input, frame by frame, to FILE\n"
        "  --replay FILE       play FILE back: the same run, frame for frame\n"
        "  --set NAME=VALUE    change a tuning constant of the match, for instance\n"
        "                      --set timeStartToScaleMap=5 (the island shrinks after 5 s);\n"
        "                      --set list shows them all with their defaults and ranges\n"
        "  --lang LANG         the language of the texts: zh (Chinese, the default) or en (English)\n"
        "  -q, --quiet         print errors only\n"
        "  -v, --verbose       also tell the version, the language, where the data and the\n"
        "                      settings are found, and each step of the game (title, menu,\n"
        "                      countdown, play...) with its frame\n"
        "  -V, --version       print the version and exit\n"
        "  -h, --help          print this help and exit");
    std::printf("\nLanguage now: %s (from %s)\n", language.c_str(), why.c_str());
    std::puts(
        "\n"
        "Environment:\n"
        "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
        "                      the language when --lang is not given: LANGUAGE's list, then the\n"
        "                      first of the others that is set (en, en_GB.UTF-8: English; C, POSIX\n"
        "                      or anything else: Chinese)\n"
        "  BUMPER_ASSETS=DIR   look for the game's data in DIR first\n"
        "  BUMPER_FONT=FILE    draw the texts with this font file (else the font fontconfig finds\n"
        "                      for simplified Chinese, else WenQuanYi Micro Hei)\n"
        "  FONTCONFIG_FILE, FONTCONFIG_PATH\n"
        "                      fontconfig's own: which fonts it knows (see fonts-conf(5))\n"
        "  XDG_DATA_HOME, HOME the settings are kept in $XDG_DATA_HOME/bumper (else\n"
        "                      $HOME/.local/share/bumper), unless --data-dir is given\n"
        "  SDL_VIDEODRIVER, SDL_AUDIODRIVER\n"
        "                      SDL's own: offscreen draws without a display, dummy plays no sound\n"
        "  PULSE_SERVER, XDG_RUNTIME_DIR\n"
        "                      tell whether a sound server runs (without one, and without\n"
        "                      SDL_AUDIODRIVER or /dev/snd, the game plays silently)");
}

// Name, default and range, one a line.
void printTunables() {
    // The widths are minimums: a name longer than 28 characters is printed whole and pushes its
    // own line's columns to the right.
    for (const Tunable& t : tunables())
        std::printf("%-28s %-6g %g to %g\n", std::string(t.name).c_str(), t.defaultValue(), t.lowest, t.highest);
}

// The whole text is the number, in the type's range: no spaces, no "+", nothing after it.
template <class T>
bool parseWhole(std::string_view text, T& out) {
    // from_chars stops at the first character it can't use: "12x" gives 12 with ptr at the x, and
    // is refused. Empty text and a number too big for T come back as errors. As "12x" has already
    // written 12, out counts only when the result is true.
    const char* last = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), last, out);
    return read.ec == std::errc() && read.ptr == last;
}

// Reads into a long long so that callers can test the range before they narrow to int: 3000000000
// arrives whole and fails the test instead of wrapping.
bool parseNumber(std::string_view text, long long& out) { return parseWhole(text, out); }

// More frames than this is a run of weeks: a typing mistake.
constexpr long long kMaxFrames = 100000000;
constexpr int kMinSide = 16;
constexpr int kMaxSide = 16384;

// WIDTHxHEIGHT, each side whole and in range.
bool parseSize(std::string_view text, int& width, int& height) {
    // Splits at the first x: "1280x720" gives "1280" and "720", while "1280x720x2" leaves "720x2",
    // which parseWhole() refuses. The width may be written even when the height then fails.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto side = [](std::string_view t, int& out) { return parseWhole(t, out) && out >= kMinSide && out <= kMaxSide; };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

}  // namespace

// A repeated option overwrites its earlier value, except --set, which adds to a list. --help,
// --version and --set list end the reading at once, so mistakes after them go unreported.
int parseCommandLine(int argc, char** argv, Options& options) {
    Arguments args(argc, argv);
    while (args.next()) {
        // A copy, because name() only views a string that next() overwrites, and printf needs a
        // terminated text.
        const std::string arg(args.name());
        // The comma operator drops fprintf's result, so the function returns 2; the one-line
        // refusals below use the same form.
        if (args.isOperand())
            return std::fprintf(stderr, "unexpected argument %s: the game takes options only (see --help)\n",
                                arg.c_str()),
                   2;
        // Call this only in a branch whose option needs a value. It takes the next argument
        // whatever it looks like: "--scene --json" asks for a scene named "--json", and "--frames
        // -5" reads -5, which the range test refuses.
        auto value = [&args] { return args.value(); };
        long long number = 0;
        if (arg == "--help") {
            printHelp(options);
            return 0;
        } else if (arg == "--version") {
            std::printf("bumper %s\n", BUMPER_VERSION_TEXT);
            return 0;
        } else if (arg == "--lang") {
            auto v = value();
            if (!v || !engine::Texts::known(*v)) return std::fprintf(stderr, "--lang needs zh or en\n"), 2;
            options.language = std::string(*v);
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            auto v = value();
            // Negative counts must stay out, since -1 in options.frames means no limit. The upper
            // bound also makes the cast to int exact.
            if (!v || !parseNumber(*v, number) || number < 0 || number > kMaxFrames)
                return std::fprintf(stderr, "--frames needs a count from 0 to %lld\n", kMaxFrames), 2;
            options.frames = static_cast<int>(number);
        } else if (arg == "--seed") {
            auto v = value();
            std::uint64_t seed = 0;
            // Read straight as 64 unsigned bits, because parseNumber() would refuse the upper half
            // of the range. A minus sign is refused, as from_chars takes one only for signed
            // types.
            if (!v || !parseWhole(*v, seed))
                return std::fprintf(stderr, "--seed needs a whole number from 0 to %llu\n",
                                    static_cast<unsigned long long>(std::numeric_limits<std::uint64_t>::max())),
                       2;
            options.seed = seed;
        } else if (arg == "--data-dir") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "--data-dir needs a folder\n"), 2;
            // Refused now rather than at the first save, when the player's choices would be lost.
            if (const auto problem = engine::Settings::unusableDataDir(std::string(*v)))
                return std::fprintf(stderr, "--data-dir '%s': %s\n", std::string(*v).c_str(), problem->c_str()), 2;
            options.dataDir = std::string(*v);
        } else if (arg == "--scene") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "--scene needs a name\n"), 2;
            options.scene = std::string(*v);
        } else if (arg == "--screenshot") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "--screenshot needs a file name\n"), 2;
            options.screenshot = std::string(*v);
        } else if (arg == "--size") {
            auto v = value();
            // Locals, so that a size with one bad side leaves the width and height in options
            // alone.
            int w = 0, h = 0;
            if (!v || !parseSize(*v, w, h))
                return std::fprintf(stderr, "--size needs WIDTHxHEIGHT, each from %d to %d, for instance 1280x720\n",
                                    kMinSide, kMaxSide),
                       2;
            options.width = w;
            options.height = h;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--no-vsync") {
            options.vsync = false;
        } else if (arg == "--matches") {
            auto v = value();
            if (!v || !parseNumber(*v, number) || number < 1 || number > 100000000)
                return std::fprintf(stderr, "--matches needs a count of 1 or more\n"), 2;
            options.run.matches = static_cast<int>(number);
        } else if (arg == "--jobs") {
            auto v = value();
            // The lower bound matters to JobRun::run(): with 0 jobs it would start no worker and
            // loop without end.
            if (!v || !parseNumber(*v, number) || number < 1 || number > 1024)
                return std::fprintf(stderr, "--jobs needs a count from 1 to 1024\n"), 2;
            options.jobs = static_cast<int>(number);
        } else if (arg == "--json") {
            options.run.json = true;
        } else if (arg == "--report-memory") {
            options.run.reportMemory = true;
        } else if (arg == "--record" || arg == "--replay") {
            auto v = value();
            if (!v) return std::fprintf(stderr, "%s needs a file name\n", arg.c_str()), 2;
            (arg == "--record" ? options.run.record : options.run.replay) = std::string(*v);
        } else if (arg == "--set") {
            auto v = value();
            if (v && *v == "list") {
                printTunables();
                return 0;
            }
            // A missing value becomes an empty setting, so the one test below refuses it together
            // with an unknown name. Past that test v is sure to hold a text.
            const TuningSetting setting = v ? readTuning(*v) : TuningSetting{};
            if (!setting.tunable)
                return std::fprintf(stderr, "--set needs NAME=VALUE with a tuning constant's name (see --set list)\n"),
                       2;
            const std::string given(*v);
            if (setting.refused)
                return std::fprintf(stderr, "--set %s: %s\n", given.c_str(), setting.tunable->rangeText().c_str()), 2;
            // Unlike a refused value, a cut one only earns a warning: the run goes on with the
            // value printed here.
            if (setting.cut)
                std::fprintf(stderr, "--set %s: %s; using %g\n", given.c_str(), setting.tunable->rangeText().c_str(),
                             setting.value);
            options.settings.push_back(setting);
        } else if (arg == "--quiet") {
            options.verbosity = Verbosity::Quiet;
        } else if (arg == "--verbose") {
            options.verbosity = Verbosity::Verbose;
        } else {
            // Short options can't be joined: "-qv" matches no short name, keeps its spelling and
            // ends here.
            std::fprintf(stderr, "unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
        // Must come after the branches, which empty the inline value when they take it. "--json=1"
        // still holds its "1" here and is refused, while "--frames=10" has nothing left.
        if (args.valueLeftOver()) return std::fprintf(stderr, "%s takes no value\n", arg.c_str()), 2;
    }
    // 0 can't mean "go on", as it is the exit code after --help.
    return -1;
}
