#pragma once
// Result of one ray cast.
#include "engine/core/math.h"

namespace eng {

class Collider;
class RigidBody;

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    /// The rigid body of the collider (null for static geometry).
    RigidBody* rigidbody = nullptr;
};

}  // namespace eng
