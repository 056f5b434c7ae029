/*
 * Turns raw 64-bit draws from one generator into ranges and points, so the results depend on the
 * seed and the order of calls.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

void Random::seed(std::uint64_t seed) {
    seed_ = seed;
    generator_.seed(seed);
}

double Random::unit() {
    // 53 random bits; dividing by 2^53 - 1 makes both ends reachable.
    const std::uint64_t bits = generator_() >> 11;
    return static_cast<double>(bits) / static_cast<double>((std::uint64_t{1} << 53) - 1);
}

int Random::rangeInt(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first, so that even the full int range cannot overflow. For 1 to 6 the span is 6,
    // and x % 6 = 5 gives 6.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // Rejection keeps the draw unbiased for spans that do not divide 2^64.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x = generator_();
    while (x >= limit) x = generator_();
    return static_cast<int>(lo + static_cast<std::int64_t>(x % span));
}

float Random::rangeFloat(float lo, float hi) {
    // An empty range returns lo without using up a draw.
    if (hi <= lo) return lo;
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * unit());
}

glm::vec2 Random::insideUnitCircle() {
    for (;;) {
        const float x = rangeFloat(-1.0f, 1.0f);
        const float y = rangeFloat(-1.0f, 1.0f);
        // Points in the square's corners are redrawn, so the number of draws varies.
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

}  // namespace engine
