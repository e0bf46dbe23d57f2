#pragma once
// Contact of a wheel collider with the ground, as found by its ray.
#include "engine/core/math.h"

namespace eng {

class Collider;

struct WheelHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    /// Rolling and sideways directions of the tyre in the ground plane.
    Vec3 forwardDir{0.0f};
    Vec3 sidewaysDir{0.0f};
    /// Suspension force along the wheel's up axis (N).
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

}  // namespace eng
