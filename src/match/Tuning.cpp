#include "match/Tuning.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Counts and clocks keep within what a match can use: eleven computer cars is what the maps'
// start markers hold (and what the reveal of cars shows), the maps hold ten landscape markers
// at most, and a clock past ten minutes leaves the match to the stall limit of the run anyway.
const Tunable kTunables[] = {
    {"enemyCout", &MatchTuning::enemyCout, 0, 11},
    {"maxLandscpe", &MatchTuning::maxLandscpe, 0, 100},
    {"useMapIndex", &MatchTuning::useMapIndex, -1, 10},
    {"timeRate", &MatchTuning::timeRate, 0, 600},
    {"R", &MatchTuning::R, 0, 10},
    {"showTimeGap", &MatchTuning::showTimeGap, 0, 10},
    {"timeStartToScaleMap", &MatchTuning::timeStartToScaleMap, 0, 600},
    {"mapMinScaleValue", &MatchTuning::mapMinScaleValue, 0, 1},
    {"startDestroyScale", &MatchTuning::startDestroyScale, 0, 1},
    {"readyTime", &MatchTuning::readyTime, 0, 60},
    {"showPrePlayPageTime", &MatchTuning::showPrePlayPageTime, 0, 60},
    {"winPageStayTime", &MatchTuning::winPageStayTime, 0, 60},
    {"delayTimeToShowGameOverPage", &MatchTuning::delayTimeToShowGameOverPage, 0, 60},
    {"fallDefine", &MatchTuning::fallDefine, -100, 100},
    {"originalSpeed", &MatchTuning::originalSpeed, 0, 20},
    {"frizeTimeStatic", &MatchTuning::frizeTimeStatic, 0, 60},
    {"hipCollisionDefine", &MatchTuning::hipCollisionDefine, 0, 180},
    {"faceHitFactor", &MatchTuning::faceHitFactor, 0, 20},
    {"hipHitFactor", &MatchTuning::hipHitFactor, 0, 20},
    {"maxQualityFactor", &MatchTuning::maxQualityFactor, 0, 10},
    {"killStayTime", &MatchTuning::killStayTime, 0, 60},
    {"chikenQuality", &MatchTuning::chikenQuality, 0, 10},
    {"oilAddSpeed", &MatchTuning::oilAddSpeed, 0, 10},
    {"oilAddSpeedTime", &MatchTuning::oilAddSpeedTime, 0, 60},
    {"moveFreeDoorTime", &MatchTuning::moveFreeDoorTime, 0, 60},
    {"cutSpeedFog", &MatchTuning::cutSpeedFog, 0, 10},
    // A leg lasts from 0.1 s to this.
    {"onceMoveMaxTime", &MatchTuning::onceMoveMaxTime, 0.1, 60},
    {"moveStayTimeChange", &MatchTuning::moveStayTimeChange, 0, 600},
    {"searchStayTime", &MatchTuning::searchStayTime, 0, 60},
    {"AIFault", &MatchTuning::AIFault, 0, 100},
};

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The whole text is the number: no spaces, no "+", nothing after it.
bool parseWhole(std::string_view text, double& out) {
#ifdef __EMSCRIPTEN__
    // The browser build's libc++ has no from_chars for floating-point numbers.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
        return false;
    const std::string whole(text);
    char* end = nullptr;
    errno = 0;
    out = std::strtod(whole.c_str(), &end);
    return errno == 0 && end == whole.c_str() + whole.size();
#else
    const char* last = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), last, out);
    return read.ec == std::errc() && read.ptr == last;
#endif
}

}  // namespace

double Tunable::get(const MatchTuning& tuning) const {
    if (const auto* f = std::get_if<float MatchTuning::*>(&field)) return static_cast<double>(tuning.**f);
    return tuning.*std::get<int MatchTuning::*>(field);
}

void Tunable::set(MatchTuning& tuning, double value) const {
    if (const auto* f = std::get_if<float MatchTuning::*>(&field)) tuning.** f = static_cast<float>(value);
    else tuning.*std::get<int MatchTuning::*>(field) = static_cast<int>(value);
}

std::string Tunable::rangeText() const {
    return std::string(name) + (whole() ? " takes a whole number from " : " takes a number from ") + number(lowest) +
           " to " + number(highest);
}

std::span<const Tunable> tunables() { return kTunables; }

const Tunable* findTunable(std::string_view name) {
    for (const Tunable& t : kTunables)
        if (t.name == name) return &t;
    return nullptr;
}

std::string TuningSetting::text() const {
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    return std::string(tunable ? tunable->name : "") + "=" + digits;
}

TuningSetting readTuning(std::string_view text) {
    TuningSetting setting;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return setting;
    setting.tunable = findTunable(text.substr(0, eq));
    if (!setting.tunable) return setting;
    double value = 0.0;
    // A range check of nan is always false, and a value of the other kind never fits the field.
    if (!parseWhole(text.substr(eq + 1), value) || !std::isfinite(value) ||
        (setting.tunable->whole() && value != std::trunc(value))) {
        setting.refused = true;
        return setting;
    }
    setting.value = std::clamp(value, setting.tunable->lowest, setting.tunable->highest);
    setting.cut = setting.value != value;
    return setting;
}
