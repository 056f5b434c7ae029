#pragma once

#include <cstdint>
#include <random>

#include <glm/vec2.hpp>

namespace engine {

// The one source of random numbers of a run, owned by its engine. Seeded once (--seed), so a
// seeded headless run repeats itself exactly. The draws are our own, not <random>'s
// distributions, whose results differ between standard libraries.
class Random {
public:
    static constexpr std::uint64_t kDefaultSeed = 20261223;

    explicit Random(std::uint64_t seed = kDefaultSeed) : seed_(seed), generator_(seed) {}

    void seed(std::uint64_t seed);
    std::uint64_t currentSeed() const { return seed_; }

    // Uniform over [lo, hi], both included.
    int rangeInt(int lo, int hi);
    // Uniform over [lo, hi], both included.
    float rangeFloat(float lo, float hi);
    // Uniform in the unit disc.
    glm::vec2 insideUnitCircle();

private:
    double unit();  // uniform in [0, 1]

    std::uint64_t seed_;
    std::mt19937_64 generator_;
};

}  // namespace engine
