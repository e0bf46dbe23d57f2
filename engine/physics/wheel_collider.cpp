#include "engine/physics/wheel_collider.h"

#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/detail/physics_world.h"

namespace eng {

using physics_detail::PhysicsWorld;

namespace {
float finiteOr(float v, float fallback, const char* what) {
    if (std::isfinite(v)) return v;
    Log::warning(std::string("[physics] non-finite wheel ") + what + " refused");
    return fallback;
}
}  // namespace

void WheelCollider::setMotorTorque(float t) {
    mMotorTorque = finiteOr(t, mMotorTorque, "motor torque");
}
void WheelCollider::setBrakeTorque(float t) {
    mBrakeTorque = std::max(0.0f, finiteOr(t, mBrakeTorque, "brake torque"));
}
void WheelCollider::setSteerAngle(float d) {
    mSteerAngle = finiteOr(d, mSteerAngle, "steer angle");
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!mGrounded) return false;
    hit = mHit;
    return true;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    Quat r = t.rotation();
    Vec3 up = r * vec3::up;
    Vec3 top = t.position() + r * center;
    float drop = mGrounded ? std::max(0.0f, suspensionDistance - mCompression)
                           : std::max(0.0f, suspensionDistance);
    position = top - up * drop;
    // An unsteered wheel skips the steering turn: by no angle it changes nothing.
    if (mSteerAngle != 0.0f) r = r * glm::angleAxis(mSteerAngle * kDeg2Rad, vec3::up);
    rotation = r * glm::angleAxis(mSpinAngle * kDeg2Rad, vec3::right);
}

float WheelCollider::rpm() const { return mSpin * 60.0f / (2.0f * kPi); }

void WheelCollider::onEnable() {
    if (auto* w = PhysicsWorld::get()) w->addWheel(*this);
}
void WheelCollider::onDisable() {
    if (auto* w = PhysicsWorld::get()) w->removeWheel(*this);
}
void WheelCollider::onDestroy() {
    if (auto* w = PhysicsWorld::get()) w->removeWheel(*this);
}

void WheelCollider::read(const Json& f) {
    auto pos = [&](const char* key, float& out, float lo) {
        float v;
        if (json::read(f, key, v) && std::isfinite(v)) out = std::max(lo, v);
    };
    pos("radius", radius, 0.01f);
    pos("suspensionDistance", suspensionDistance, 0.0f);
    pos("spring", spring, 0.0f);
    pos("damper", damper, 0.0f);
    pos("targetPosition", targetPosition, 0.0f);
    targetPosition = std::min(targetPosition, 1.0f);
    pos("mass", mass, 0.1f);
    Vec3 c;
    if (json::read(f, "center", c) && isFinite(c)) center = c;
    if (auto it = f.find("forwardFriction"); it != f.end()) forwardFriction.read(*it);
    if (auto it = f.find("sidewaysFriction"); it != f.end()) sidewaysFriction.read(*it);
    float t;
    if (json::read(f, "motorTorque", t)) setMotorTorque(t);
    if (json::read(f, "brakeTorque", t)) setBrakeTorque(t);
    if (json::read(f, "steerAngle", t)) setSteerAngle(t);
}

}  // namespace eng
