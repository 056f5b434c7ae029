/*
 * Prints a weight with %g and, where that yields an exponent, rebuilds plain digits from a second
 * %e print by placing the point itself.
 */
#include "match/WeightText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDigits = 7;

void trimZeros(std::string& s) {
    // Without a point the zeros belong to the number: 100 must not become 1.
    if (s.find('.') == std::string::npos) return;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
}

}  // namespace

std::string weightText(float weight) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*g", kDigits, static_cast<double>(weight));
    std::string text = buffer;
    if (!std::isfinite(weight) || text.find('e') == std::string::npos) return text;

    // %g turns to an exponent for very large and very small numbers; players read plain digits.
    std::snprintf(buffer, sizeof buffer, "%.*e", kDigits - 1, std::fabs(static_cast<double>(weight)));
    const std::string mantissa = buffer;  // d.dddddde±XX
    // With the sign taken off above, the point is at index 1.
    std::string digits = mantissa.substr(0, 1) + mantissa.substr(2, kDigits - 1);
    const int before = std::atoi(mantissa.c_str() + mantissa.find('e') + 1) + 1;  // digits before the point
    // 0.000015 prints as 1.500000e-05: before is -4, so four zeros precede 1500000 and trimming
    // leaves 0.000015.
    if (before <= 0) text = "0." + std::string(static_cast<std::size_t>(-before), '0') + digits;
    else if (before >= kDigits) text = digits + std::string(static_cast<std::size_t>(before - kDigits), '0');
    else
        text =
            digits.substr(0, static_cast<std::size_t>(before)) + "." + digits.substr(static_cast<std::size_t>(before));
    trimZeros(text);
    return weight < 0.0f ? "-" + text : text;
}
