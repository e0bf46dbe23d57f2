/*
 * Holds a rigid body's settings in plain members and carries them over to a Bullet body that the
 * physics world adds and removes as the component is enabled, disabled or destroyed. Several
 * setters store the value and then notify the world, while velocity, force and sleep calls go
 * through a helper that flushes the world before touching the Bullet object. When there is no
 * Bullet body, velocities wait in pending members and forces are dropped. Vectors are checked for
 * non-finite parts before they are stored or handed to Bullet.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/detail/physics_world.h"

namespace eng {

using physics_detail::PhysicsWorld;
using physics_detail::toBt;
using physics_detail::toVec;

namespace {
// Flushes before reading rb, so the pointer returned is the one in place after pending work has
// run. The result is null when there is no impl or its rb is empty, so callers must test it.
btRigidBody* bodyOf(physics_detail::BodyImpl* impl) {
    if (!impl) return nullptr;
    if (auto* w = PhysicsWorld::get()) w->flush();
    return impl->rb.get();
}
}  // namespace

// Copies settings only. The impl pointer, pending velocities and logged flag are left to their
// defaults, so the copy does not share the source's Bullet body.
RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mMass(o.mMass),
      mDrag(o.mDrag),
      mAngularDrag(o.mAngularDrag),
      mUseGravity(o.mUseGravity),
      mIsKinematic(o.mIsKinematic),
      mSleepingAllowed(o.mSleepingAllowed),
      mCustomCenterOfMass(o.mCustomCenterOfMass),
      mCenterOfMass(o.mCenterOfMass) {}

RigidBody::~RigidBody() {
    if (mImpl)
        if (auto* w = PhysicsWorld::get()) w->removeBody(*this);
}

// Returns true when the caller must stop. One flag serves all kinds of input, so after a bad force
// has been logged, a bad velocity on the same body is refused silently.
bool RigidBody::refuse(const Vec3& v, const char* what) {
    if (isFinite(v)) return false;
    if (!mLoggedBadInput) {
        mLoggedBadInput = true;
        Log::warning(std::string("[physics] non-finite ") + what + " refused on \"" +
                     (mImpl ? sceneObject().name() : std::string("rigid body")) + "\"");
    }
    return true;
}

void RigidBody::setMass(float m) {
    // Written as a negated comparison because NaN > 0 is false, so NaN is refused along with zero
    // and negative masses; isfinite then catches infinity.
    if (!(m > 0.0f) || !std::isfinite(m)) {
        Log::warning("[physics] rigid body mass " + std::to_string(m) + " refused; keeping " +
                     std::to_string(mMass));
        return;
    }
    mMass = m;
    if (auto* w = PhysicsWorld::get()) w->bodyChanged(*this);
}

void RigidBody::setDrag(float d) {
    // Negative drag is clamped, so -0.5 becomes 0, while NaN or infinity leaves the old value.
    if (std::isfinite(d)) mDrag = std::max(0.0f, d);
}
void RigidBody::setAngularDrag(float d) {
    if (std::isfinite(d)) mAngularDrag = std::max(0.0f, d);
}

void RigidBody::setUseGravity(bool g) {
    if (g == mUseGravity) return;
    mUseGravity = g;
    if (auto* w = PhysicsWorld::get()) w->bodyChanged(*this);
}

void RigidBody::setIsKinematic(bool k) {
    if (k == mIsKinematic) return;
    mIsKinematic = k;
    if (auto* w = PhysicsWorld::get()) w->kinematicChanged(*this);
}

void RigidBody::setSleepingAllowed(bool allowed) {
    if (allowed == mSleepingAllowed) return;
    mSleepingAllowed = allowed;
    if (auto* w = PhysicsWorld::get()) w->bodyChanged(*this);
}

Vec3 RigidBody::centerOfMass() const {
    // Called only for its flush, so that mCenterOfMass is read after pending work has run.
    bodyOf(mImpl);
    return mCenterOfMass;
}

void RigidBody::setCenterOfMass(const Vec3& local) {
    if (refuse(local, "centre of mass")) return;
    // Pending work runs while the old centre is still in place; the second flush, below, handles
    // this change before the method returns.
    if (auto* w = PhysicsWorld::get()) w->flush();
    mCenterOfMass = local;
    mCustomCenterOfMass = true;
    if (auto* w = PhysicsWorld::get()) {
        w->bodyChanged(*this);
        w->flush();
    }
}

void RigidBody::resetCenterOfMass() {
    // Clears only the flag; mCenterOfMass keeps its number here, and no flush follows.
    mCustomCenterOfMass = false;
    if (auto* w = PhysicsWorld::get()) w->bodyChanged(*this);
}

Vec3 RigidBody::worldCenterOfMass() const {
    if (btRigidBody* rb = bodyOf(mImpl)) return toVec(rb->getCenterOfMassPosition());
    return transform().transformPoint(mCenterOfMass);
}

Vec3 RigidBody::velocity() const {
    if (btRigidBody* rb = bodyOf(mImpl)) return toVec(rb->getLinearVelocity());
    return mPendingVelocity;
}

void RigidBody::setVelocity(const Vec3& v) {
    if (refuse(v, "velocity")) return;
    if (btRigidBody* rb = bodyOf(mImpl)) {
        // A kinematic body with a Bullet object ignores the new velocity; without one, the value
        // is still kept as pending.
        if (mIsKinematic) return;
        rb->setLinearVelocity(toBt(v));
        // Setting a velocity does not wake a sleeping Bullet body, so it is activated explicitly.
        rb->activate(true);
    } else {
        mPendingVelocity = v;
    }
}

Vec3 RigidBody::angularVelocity() const {
    if (btRigidBody* rb = bodyOf(mImpl)) return toVec(rb->getAngularVelocity());
    return mPendingAngularVelocity;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (refuse(w, "angular velocity")) return;
    if (btRigidBody* rb = bodyOf(mImpl)) {
        if (mIsKinematic) return;
        rb->setAngularVelocity(toBt(w));
        rb->activate(true);
    } else {
        mPendingAngularVelocity = w;
    }
}

Vec3 RigidBody::getPointVelocity(const Vec3& p) const {
    // Bullet wants the offset from the centre of mass in world axes and returns v + w x offset.
    // With v (1,0,0), w (0,0,2) and offset (1,0,0), the result is (1,2,0).
    if (btRigidBody* rb = bodyOf(mImpl))
        return toVec(rb->getVelocityInLocalPoint(toBt(p) - rb->getCenterOfMassPosition()));
    return mPendingVelocity;
}

Vec3 RigidBody::getRelativePointVelocity(const Vec3& localPoint) const {
    return getPointVelocity(transform().transformPoint(localPoint));
}

void RigidBody::addForce(const Vec3& f, ForceMode mode) {
    btRigidBody* rb = bodyOf(mImpl);
    // refuse comes first, so bad input is reported even when there is no body or it is kinematic.
    if (refuse(f, "force") || !rb || mIsKinematic) return;
    rb->activate(true);
    switch (mode) {
        case ForceMode::Force:
            rb->applyCentralForce(toBt(f));
            break;
        case ForceMode::Acceleration:
            // Multiplying by mass cancels Bullet's division: mass 2 and acceleration 3 give force
            // 6, which accelerates the body by 3.
            rb->applyCentralForce(toBt(f * mMass));
            break;
        case ForceMode::Impulse:
            rb->applyCentralImpulse(toBt(f));
            break;
        case ForceMode::VelocityChange:
            rb->setLinearVelocity(rb->getLinearVelocity() + toBt(f));
            break;
    }
}

void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    btRigidBody* rb = bodyOf(mImpl);
    if (refuse(f, "force") || refuse(p, "force position") || !rb || mIsKinematic) return;
    rb->activate(true);
    // World-space lever arm from the centre of mass; a force not in line with it also adds spin.
    btVector3 rel = toBt(p) - rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            rb->applyForce(toBt(f), rel);
            break;
        case ForceMode::Acceleration:
            rb->applyForce(toBt(f * mMass), rel);
            break;
        case ForceMode::Impulse:
            rb->applyImpulse(toBt(f), rel);
            break;
        case ForceMode::VelocityChange:
            // Scaling by mass makes the linear velocity change equal f, while the offset still
            // turns the body.
            rb->applyImpulse(toBt(f * mMass), rel);
            break;
    }
}

void RigidBody::addRelativeForce(const Vec3& f, ForceMode mode) {
    addForce(transform().rotation() * f, mode);
}

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
    btRigidBody* rb = bodyOf(mImpl);
    if (refuse(t, "torque") || !rb || mIsKinematic) return;
    rb->activate(true);
    switch (mode) {
        case ForceMode::Force:
            rb->applyTorque(toBt(t));
            break;
        case ForceMode::Impulse:
            rb->applyTorqueImpulse(toBt(t));
            break;
        case ForceMode::Acceleration: {
            // Angular acceleration regardless of inertia: torque = I * alpha.
            const btMatrix3x3& invI = rb->getInvInertiaTensorWorld();
            // Bullet keeps the inverse inertia, so it is inverted back: 0.5 on an axis means
            // inertia 2, and an angular acceleration of 3 needs torque 6. A zero tensor has no
            // inverse, so no torque is applied.
            if (std::fabs(invI.determinant()) > 1e-12f) rb->applyTorque(invI.inverse() * toBt(t));
            break;
        }
        case ForceMode::VelocityChange:
            rb->setAngularVelocity(rb->getAngularVelocity() + toBt(t));
            break;
    }
}

void RigidBody::addRelativeTorque(const Vec3& t, ForceMode mode) {
    addTorque(transform().rotation() * t, mode);
}

void RigidBody::movePosition(const Vec3& p) {
    if (refuse(p, "position")) return;
    // Without an impl, or when not kinematic, the transform is moved at once. Otherwise the target
    // is only recorded in the impl, and a later call overwrites it.
    if (!mImpl || !mIsKinematic) {
        transform().setPosition(p);
        return;
    }
    mImpl->hasMovePos = true;
    mImpl->movePos = p;
}

void RigidBody::moveRotation(const Quat& q) {
    // refuse takes three components, so w is tested separately, and a bad w returns without a log
    // entry.
    if (!std::isfinite(q.w) || refuse(Vec3(q.x, q.y, q.z), "rotation")) return;
    if (!mImpl || !mIsKinematic) {
        transform().setRotation(glm::normalize(q));
        return;
    }
    mImpl->hasMoveRot = true;
    // Normalised because a rotation needs unit length; (0,0,0,2) is stored as (0,0,0,1).
    mImpl->moveRot = glm::normalize(q);
}

Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }

bool RigidBody::isSleeping() const {
    btRigidBody* rb = bodyOf(mImpl);
    return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::wakeUp() {
    if (btRigidBody* rb = bodyOf(mImpl)) rb->activate(true);
}

void RigidBody::sleep() {
    btRigidBody* rb = bodyOf(mImpl);
    if (!rb || mIsKinematic || !mSleepingAllowed) return;
    // Both velocities are cleared before the state changes, so the body does not resume its old
    // motion when woken.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::onEnable() {
    if (auto* w = PhysicsWorld::get()) w->addBody(*this);
}
void RigidBody::onDisable() {
    if (auto* w = PhysicsWorld::get()) w->removeBody(*this);
}
void RigidBody::onDestroy() {
    if (auto* w = PhysicsWorld::get()) w->removeBody(*this);
}

void RigidBody::read(const Json& f) {
    float m;
    // m is used only after a successful read, since it starts uninitialised; a missing key keeps
    // the current mass.
    if (json::read(f, "mass", m)) {
        if (m > 0.0f && std::isfinite(m))
            mMass = m;
        else
            Log::warning("[physics] rigid body mass " + std::to_string(m) + " refused; keeping " +
                         std::to_string(mMass));
    }
    float d;
    if (json::read(f, "drag", d) && std::isfinite(d)) mDrag = std::max(0.0f, d);
    if (json::read(f, "angularDrag", d) && std::isfinite(d)) mAngularDrag = std::max(0.0f, d);
    json::read(f, "useGravity", mUseGravity);
    json::read(f, "isKinematic", mIsKinematic);
    json::read(f, "sleepingAllowed", mSleepingAllowed);
    Vec3 c;
    // The custom flag is set only for a centre that is present and finite; otherwise both members
    // stay as they were.
    if (json::read(f, "centerOfMass", c) && isFinite(c)) {
        mCenterOfMass = c;
        mCustomCenterOfMass = true;
    }
}

}  // namespace eng
