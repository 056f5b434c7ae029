#pragma once

#include <cstdint>
#include <random>

#include <glm/vec2.hpp>

namespace engine {

// The one source of random numbers of a run. Seeded once (--seed), so a seeded headless run
// repeats itself exactly. The draws are our own, not <random>'s distributions, whose results
// differ between standard libraries.
class Random {
public:
    static void seed(std::uint64_t seed);
    static std::uint64_t currentSeed();

    // Uniform over [lo, hi], both included.
    static int rangeInt(int lo, int hi);
    // Uniform over [lo, hi], both included.
    static float rangeFloat(float lo, float hi);
    // Uniform in the unit disc.
    static glm::vec2 insideUnitCircle();

private:
    static double unit();  // uniform in [0, 1]
};

}  // namespace engine
