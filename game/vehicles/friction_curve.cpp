/*
 * Samples the friction formula into a table at construction; changing b, c, d or e later needs
 * another CreateFrictionArray() call.
 */
#include "game/vehicles/friction_curve.h"

#include <cmath>

namespace game {

FrictionCurve::FrictionCurve(const eng::Vec4& frictionVariables)
    : b(frictionVariables.x),
      c(frictionVariables.y),
      d(frictionVariables.z),
      e(frictionVariables.w) {
    CreateFrictionArray();
}

void FrictionCurve::CreateFrictionArray() {
    curve.assign(kSize, 0.0f);
    // Steps of 0.01: entry 250 holds the friction at slip 2.50.
    for (int i = 0; i < kSize; ++i)
        curve[static_cast<size_t>(i)] = SetFriction(static_cast<float>(i) * 0.01f);
}

float FrictionCurve::SetFriction(float slip) const {
    return d * std::sin(c * std::atan(b * (1.0f - e) * slip + e * std::atan(b * slip)));
}

}  // namespace game
