#pragma once
// The engine's shared random source for gameplay and looks (blink pauses, shakes, themes), not
// for anything secret. One generator per program, seeded from the clock at start; tests call
// Seed for repeatable draws. Main thread only.
#include <cstdint>

#include "engine/math/Vector.h"

namespace engine {

class Random {
public:
    static void Seed(uint32_t seed);

    // Uniform in [min, max] (the bounds swap when given the wrong way round).
    static float Range(float min, float max);
    // Uniform whole number in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Uniform in [0, 1].
    static float Value();
    // Uniform inside the unit sphere (length <= 1).
    static Vec3 InsideUnitSphere();
};

}  // namespace engine
