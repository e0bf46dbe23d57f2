#pragma once
// The global random generator. Seeded from the clock at start unless --seed
// fixes it; everything that needs randomness in the simulation draws from here.
#include <cstdint>

#include "engine/core/math.h"

namespace eng {

class Random {
  public:
    static void seed(uint32_t s);
    /// Integer in [lo, hi); lo when hi <= lo.
    static int range(int lo, int hi);
    /// Float in [lo, hi] (both ends included).
    static float range(float lo, float hi);
    /// Float in [0, 1].
    static float value();
    /// Uniform point inside the unit sphere.
    static Vec3 insideUnitSphere();
    /// Uniform point inside the unit circle.
    static Vec2 insideUnitCircle();
};

}  // namespace eng
