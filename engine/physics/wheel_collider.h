#pragma once
// The built-in wheel for simple vehicles: a suspension ray along the wheel
// object's down axis, a spring-damper that holds the body at targetPosition of
// the suspension travel, and a tyre with forward and sideways friction curves
// driven by motor and brake torque. Must sit under a RigidBody (on its object
// or a descendant). The ray obeys the layer matrix as the layer "wheelCollider".
#include "engine/core/component.h"
#include "engine/physics/wheel_friction_curve.h"
#include "engine/physics/wheel_hit.h"

namespace eng {

class RigidBody;
namespace physics_detail {
class PhysicsWorld;
}

class WheelCollider : public Component {
  public:
    WheelCollider() = default;
    /// Copies the stored settings only (torques and steering included).
    WheelCollider(const WheelCollider& o)
        : Component(o),
          radius(o.radius),
          suspensionDistance(o.suspensionDistance),
          spring(o.spring),
          damper(o.damper),
          targetPosition(o.targetPosition),
          mass(o.mass),
          center(o.center),
          forwardFriction(o.forwardFriction),
          sidewaysFriction(o.sidewaysFriction),
          mMotorTorque(o.mMotorTorque),
          mBrakeTorque(o.mBrakeTorque),
          mSteerAngle(o.mSteerAngle) {}

    /// Wheel radius (m) and the suspension travel below the wheel's object (m).
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    /// Spring (N/m) and damper (N s/m) of the suspension.
    float spring = 35000.0f;
    float damper = 4500.0f;
    /// Rest point along the travel: 0 fully extended, 1 fully compressed.
    float targetPosition = 0.5f;
    /// Mass of the wheel for its spin (kg).
    float mass = 20.0f;
    /// Centre of the wheel relative to its object (local frame).
    Vec3 center{0.0f};
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    /// Drive and brake torque on the axle (N m), steering about the up axis (degrees, + right).
    float motorTorque() const { return mMotorTorque; }
    void setMotorTorque(float t);
    float brakeTorque() const { return mBrakeTorque; }
    void setBrakeTorque(float t);
    float steerAngle() const { return mSteerAngle; }
    void setSteerAngle(float degrees);

    bool isGrounded() const { return mGrounded; }
    /// The ground contact of the last step; false when in the air.
    bool getGroundHit(WheelHit& hit) const;
    /// World position of the wheel centre and rotation (steer and spin) for the visible wheel.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    /// Spin speed in revolutions per minute.
    float rpm() const;
    RigidBody* attachedRigidBody() const { return mBody; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    /// Fields: "radius", "suspensionDistance", "spring", "damper", "targetPosition",
    /// "mass", "center", "forwardFriction"/"sidewaysFriction" {extremumSlip, ...}.
    void read(const Json& fields) override;

  private:
    friend class physics_detail::PhysicsWorld;
    float mMotorTorque = 0.0f;
    float mBrakeTorque = 0.0f;
    float mSteerAngle = 0.0f;
    bool mGrounded = false;
    bool mRegistered = false;
    WheelHit mHit;
    RigidBody* mBody = nullptr;
    float mSpin = 0.0f;         // rad/s
    float mSpinAngle = 0.0f;    // degrees, for the visible wheel
    float mCompression = 0.0f;  // metres of travel used
    size_t mGroundPatch = 0;    // which of the body's ground patches its ray used last
};

}  // namespace eng
