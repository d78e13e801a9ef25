/*
 * Draws every number from one generator, created and clock-seeded on first use, so a call to Seed
 * fixes the sequence that follows.
 */
#include "engine/math/Random.h"

#include <chrono>
#include <random>
#include <utility>

namespace engine {

namespace {

std::mt19937& Generator() {
    static std::mt19937 gen(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return gen;
}

}  // namespace

void Random::Seed(uint32_t seed) { Generator().seed(seed); }

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    if (!(max > min)) return min;
    // The distribution excludes its upper bound, so a max of 1 is moved to the next float above to
    // let 1 itself be drawn.
    return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(Generator());
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(Generator());
}

float Random::Value() { return Range(0.0f, 1.0f); }

Vec3 Random::InsideUnitSphere() {
    // Rejection keeps the points uniform in volume.
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    // About 52% of the cube lies inside the sphere, so two tries are typical.
    for (;;) {
        const Vec3 p{d(Generator()), d(Generator()), d(Generator())};
        if (Vec3::Dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace engine
