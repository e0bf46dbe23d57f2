// The Bullet world: the wheel colliders' rays, suspension and tyre forces.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/detail/physics_world_util.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/wheel_collider.h"

namespace eng::physics_detail {

// ---------------------------------------------------------------- wheels

namespace {
// The world position of a wheel's object, as its transform works it out, without the
// transform working out (and keeping) its whole matrix: only the wheel step reads it
// when nothing is drawn, once a step, each time after the body moved.
Vec3 worldPosition(const Transform& t) {
    const Transform* parent = t.parent();
    if (!parent) return t.position();
    // The last column of the parent's matrix times the local one, whose last column is
    // the local position and 1, in the order the matrix product takes.
    const Mat4 m = parent->localToWorldMatrix();
    const Vec3& p = t.localPosition();
    return Vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * 1.0f);
}
template <class T>
inline bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// normalizeSafe and isFinite of the engine's math, inline for the wheel step's
// many calls (the same operations).
inline Vec3 unitOrZero(const Vec3& v) {
    const float m = std::sqrt(glm::dot(v, v));
    return m > 1e-5f ? v / m : vec3::zero;
}
inline bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

void PhysicsWorld::stepWheel(WheelCollider& w, float dt) {
    RigidBody* b = w.mBody;
    // What the wheel stood on last step: its ray tests that first.
    const btCollisionObject* lastGround = nullptr;
    if (w.mGrounded && w.mHit.collider && w.mHit.collider->mImpl) {
        ColliderImpl& gi = *w.mHit.collider->mImpl;
        if (gi.object)
            lastGround = gi.object.get();
        else if (gi.attached && gi.attached->mImpl)
            lastGround = gi.attached->mImpl->rb.get();
    }
    w.mGrounded = false;
    if (!b || !b->mImpl || b->isKinematic() || !b->mImpl->inWorld) {
        w.mCompression = 0.0f;
        return;
    }
    btRigidBody* rb = b->mImpl->rb.get();
    const Transform& t = w.transform();
    // The wheel's world rotation as its transform works it out, and its axes: worked out
    // again only when the rotations it comes from differ in a bit from the last wheel's.
    const Transform* parent = t.parent();
    const Quat pr = parent ? parent->rotation() : t.rotation();
    const Quat lr = parent ? t.localRotation() : identityQuat();
    WheelFrame& frame = mWheelFrame;
    if ((parent != nullptr) != frame.fromParent || !sameBits(pr, frame.parent) ||
        !sameBits(lr, frame.local)) {
        frame.fromParent = parent != nullptr;
        frame.parent = pr;
        frame.local = lr;
        frame.rotation = parent ? glm::normalize(pr * lr) : pr;
        frame.up = frame.rotation * vec3::up;
        frame.forward = frame.rotation * vec3::forward;
        frame.hasOffset = frame.hasSteered = false;
    }
    if (!frame.hasOffset || !sameBits(w.center, frame.center)) {
        frame.hasOffset = true;
        frame.center = w.center;
        frame.offset = frame.rotation * w.center;
    }
    Vec3 up = frame.up;
    Vec3 origin = worldPosition(t) + frame.offset;
    float radius = std::max(0.01f, w.radius);
    float travel = std::max(0.0f, w.suspensionDistance);
    float len = travel + radius;
    float wheelMass = std::max(0.1f, w.mass);
    float inertia = 0.5f * wheelMass * radius * radius;

    // The wheels' layer is looked up by name, and gravity's strength worked out: once a
    // step serves every wheel.
    if (mWheelMaskStep != mStepIndex) {
        mWheelMaskStep = mStepIndex;
        mWheelMask = layerMatrix()[wheelLayer() & 31];
        mWheelGravity = glm::length(globalGravity());
    }
    const unsigned mask = mWheelMask;
    RaycastHit rh;
    bool hit = wheelRaycast(*b, origin, -up, len, rh, mask, lastGround, w.mGroundPatch);

    // Drive and brake act on the spin whether grounded or not.
    w.mSpin += w.mMotorTorque / inertia * dt;
    float brake = std::max(0.0f, w.mBrakeTorque) / inertia * dt;
    w.mSpin = std::fabs(w.mSpin) <= brake ? 0.0f : w.mSpin - std::copysign(brake, w.mSpin);

    if (!hit) {
        w.mCompression = 0.0f;
        w.mSpinAngle = std::fmod(w.mSpinAngle + w.mSpin * dt * kRad2Deg, 360.0f);
        return;
    }
    w.mGrounded = true;
    float compression = std::clamp(len - rh.distance, 0.0f, len);
    w.mCompression = std::min(compression, travel);

    Vec3 com = toVec(rb->getCenterOfMassPosition());
    Vec3 vBody = toVec(rb->getVelocityInLocalPoint(toBt(rh.point - com)));
    Vec3 vGround(0.0f);
    btRigidBody* groundRb = nullptr;
    if (rh.rigidbody && rh.rigidbody->mImpl) {
        groundRb = rh.rigidbody->mImpl->rb.get();
        vGround = toVec(groundRb->getVelocityInLocalPoint(toBt(rh.point) -
                                                          groundRb->getCenterOfMassPosition()));
    }
    Vec3 v = vBody - vGround;

    // Suspension: the spring holds the sprung mass at the target point of the travel.
    int wheels = std::max(1, b->mImpl->wheelCount);
    float sprung = b->mass() / static_cast<float>(wheels);
    float g = mWheelGravity * (b->useGravity() ? 1.0f : 0.0f);
    float target = std::clamp(w.targetPosition, 0.0f, 1.0f) * travel;
    float compressionSpeed = -glm::dot(v, up);
    float fz = w.spring * (compression - target) + sprung * g + w.damper * compressionSpeed;
    // Bottoming out: the tyre carries what the spring cannot.
    if (compression > travel) fz += w.spring * 4.0f * (compression - travel);
    fz = std::max(0.0f, fz);

    Vec3 n = rh.normal;
    // Unsteered wheels (the rear ones) skip the turn: by no angle it changes nothing.
    Vec3 fwd = frame.forward;
    if (w.mSteerAngle != 0.0f) {
        if (!frame.hasSteered || !sameBits(w.mSteerAngle, frame.steerAngle)) {
            frame.hasSteered = true;
            frame.steerAngle = w.mSteerAngle;
            frame.steered = glm::angleAxis(w.mSteerAngle * kDeg2Rad, up) * fwd;
        }
        fwd = frame.steered;
    }
    fwd = unitOrZero(fwd - n * glm::dot(fwd, n));
    Vec3 side = unitOrZero(glm::cross(n, fwd));
    float vf = glm::dot(v, fwd);
    float vs = glm::dot(v, side);

    // Longitudinal: slip of the tread against the ground; the reaction on the
    // spin never carries it past rolling speed within one step (keeps light wheels stable).
    float denom = std::max(std::fabs(vf), 1.0f);
    float slipF = (w.mSpin * radius - vf) / denom;
    float fx = std::copysign(w.forwardFriction.evaluate(slipF), slipF) * fz;
    float match = vf / radius;
    float after = w.mSpin - fx * radius / inertia * dt;
    if ((w.mSpin - match) * (after - match) < 0.0f) {
        fx = (w.mSpin - match) * inertia / (radius * dt);
        w.mSpin = match;
    } else {
        w.mSpin = after;
    }
    // Lateral: never more than what stops the sideways motion at the contact in
    // one step, shared among the wheels; uses the body's effective mass at the
    // contact so body roll and yaw do not make it overshoot.
    float slipS = vs / denom;
    float fy = -std::copysign(w.sidewaysFriction.evaluate(slipS), slipS) * fz;
    float invMass = rb->computeImpulseDenominator(toBt(rh.point), toBt(side));
    float cap =
        invMass > 0.0f ? 0.9f * std::fabs(vs) / (invMass * dt * static_cast<float>(wheels)) : 0.0f;
    fy = std::clamp(fy, -cap, cap);

    Vec3 force = up * fz + fwd * fx + side * fy;
    if (finite(force)) {
        rb->activate(true);
        rb->applyForce(toBt(force), toBt(rh.point - com));
        if (groundRb && !groundRb->isStaticOrKinematicObject()) {
            groundRb->activate(true);
            groundRb->applyForce(toBt(-force),
                                 toBt(rh.point) - groundRb->getCenterOfMassPosition());
        }
    }
    w.mSpinAngle = std::fmod(w.mSpinAngle + w.mSpin * dt * kRad2Deg, 360.0f);

    WheelHit& wh = w.mHit;
    wh.point = rh.point;
    wh.normal = n;
    wh.forwardDir = fwd;
    wh.sidewaysDir = side;
    wh.force = fz;
    wh.forwardSlip = slipF;
    wh.sidewaysSlip = slipS;
    wh.collider = rh.collider;
}

}  // namespace eng::physics_detail
