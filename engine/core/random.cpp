/*
 * Draws random numbers from one generator, built on first use with a fixed default seed. Each draw
 * advances that shared state, so an extra draw changes the results of those after it.
 */
#include "engine/core/random.h"

#include <random>

namespace eng {
namespace {
std::mt19937& gen() {
    static std::mt19937 g(5489u);
    return g;
}
// 24 random bits mapped onto [0, 1] with both ends reachable.
float unit() { return static_cast<float>(gen()() >> 8) / static_cast<float>((1u << 24) - 1u); }
}  // namespace

void Random::seed(uint32_t s) { gen().seed(s); }

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened to 64 bits because hi - lo can overflow an int: from -2000000000 to 2000000000 the
    // span is 4000000000, which still fits uint32_t.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
    std::uniform_int_distribution<uint32_t> d(0, span - 1);
    return static_cast<int>(static_cast<int64_t>(lo) + d(gen()));
}

float Random::range(float lo, float hi) {
    float v = lo + (hi - lo) * unit();
    if (hi >= lo) return clamp(v, lo, hi);
    return clamp(v, hi, lo);
}

float Random::value() { return unit(); }

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        // Points outside are redrawn rather than pulled inwards, which keeps the density even.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace eng
