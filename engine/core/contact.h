#pragma once
// Records handed to contact callbacks. The physics module fills them after each
// step; core only declares them so components can receive them.
#include <array>

#include "engine/core/math.h"

namespace eng {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point{0.0f};
    /// Points from the other collider toward this one.
    Vec3 normal{0.0f};
    float separation = 0.0f;
};

struct Collision {
    /// The collider of this object that touched.
    Collider* thisCollider = nullptr;
    /// The other collider, its rigid body (null when static) and its object.
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;
    SceneObject* sceneObject = nullptr;
    /// Velocity of the other body relative to this one, at first contact.
    Vec3 relativeVelocity{0.0f};
    /// Total impulse applied in the step (N s), on this object.
    Vec3 impulse{0.0f};
    static constexpr int kMaxContacts = 4;
    std::array<ContactPoint, kMaxContacts> contacts{};
    int contactCount = 0;
};

}  // namespace eng
