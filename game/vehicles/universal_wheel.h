#pragma once
// Ray-cast wheel of the player's car: suspension along the ground normal,
// slip-based tyre forces from two friction curves limited by the load, and its
// own spin driven by the car's axle torque and brake. Sits on a wheel mount;
// spins and lifts a separate visual wheel every frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/raycast_hit.h"
#include "game/common/curve.h"
#include "game/vehicles/friction_curve.h"

namespace eng {
class RigidBody;
class Transform;
}  // namespace eng

namespace game {

class UniversalWheel : public eng::Component {
  public:
    UniversalWheel();
    /// Copies the stored settings and factor vectors; links and state start fresh.
    UniversalWheel(const UniversalWheel& other);
    ~UniversalWheel() override;

    /// Fields: the settings below by name, "forwardFrictionVars", "sidewaysFrictionVars"
    /// ([b, c, d, e]), "collisionMask" (int or list of layer names); the body is the
    /// RigidBody found above the wheel when "rigidBody" is not false.
    void read(const eng::Json& fields) override;
    void start() override;
    void fixedUpdate() override;
    void update() override;

    // Read by the car.
    float RPM() const { return realRPM; }
    const eng::Vec3& WheelPos() const { return wheelPos; }
    float SuspensionTravel() const { return wheelDownTravel; }
    float SidewaySlip() const { return sidewaySlip; }
    float ForwardSlip() const { return forwardSlip; }
    bool HasContact() const { return contact; }
    /// Current normal load (spring + damper).
    float GroundPressure() const { return onGroundPressureForce; }
    float Compression() const { return percentOfSpringCompression; }

    /// The ground ray also hits the car layer when enabled.
    void setRideOnCars(bool enable);
    bool GetGroundHit(eng::RaycastHit& out) const;
    /// Rebuilds both curves, from the default factor sets when asked.
    void UpdateFrictionCurves(bool defaultValues);
    /// Draws the suspension line and the wheel circle into the debug lines.
    void drawDebug() const;

    // Settings.
    bool drawDebugLines = true;
    unsigned collisionMask = 1u;
    eng::RigidBody* rigidBody = nullptr;
    eng::Transform* visualWheel = nullptr;
    bool affectOtherRigidbodies = false;
    bool fluentWheelMovement = true;
    float visualWheelMoveSpeed = 0.5f;
    float mass = 15.0f;
    float radius = 0.35f;
    float suspensionTravel = 0.2f;
    float springRate = 4000.0f;
    float springPreload = 0.0f;
    float damping = 3000.0f;
    float forwardFrictionCoef = 1.0f;
    float forwardSlipCoef = 1.0f;
    float sidewayFrictionCoef = 1.0f;
    float sidewaySlipCoef = 1.0f;
    float maxSideForce = 0.0f;
    float maxForwardForce = 0.0f;

    // Written by the car every step.
    float axisTorque = 0.0f;
    float axisBrake = 0.0f;
    eng::Vec4 forwardFrictionVars{1.5f, 1.5f, 1.0f, -1.0f};
    eng::Vec4 sidewaysFrictionVars{0.714f, 1.4f, 1.0f, -0.2f};
    const std::vector<float>* forwardFrictionCurveArray = nullptr;
    const std::vector<float>* sidewayFrictionCurveArray = nullptr;
    Curve forwardAnimCurve;
    Curve sidewaysAnimCurve;

    static constexpr float Xfor = 1.5f, Yfor = 1.5f, Zfor = 1.0f, Wfor = -1.0f;
    static constexpr float Xside = 0.714f, Yside = 1.4f, Zside = 1.0f, Wside = -0.2f;

    /// Find the car's body above the wheel on start ("rigidBody": false turns it off).
    bool findRigidBody = true;
    /// Child name of the visual wheel; empty: the first child.
    std::string visualWheelName;

  private:
    bool castGround();
    void suspension();
    void slip();
    void frictionForces();
    void applyForcesAndSpin();

    bool contact = false;
    eng::Vec3 wheelPos{0.0f};
    float wheelDownTravel = 0.0f;
    float compressionSpeed = 0.0f;
    float onGroundPressureForce = 0.0f;
    float percentOfSpringCompression = 0.0f;
    float lastPercentOfSpringCompression = 0.0f;
    float rpm = 0.0f;
    float realRPM = 0.0f;
    float lastRealRPM = 0.0f;
    float RPMacc = 0.0f;
    std::unique_ptr<FrictionCurve> sidewayFrictionCurve;
    std::unique_ptr<FrictionCurve> forwardFrictionCurve;
    float sidewaySlip = 0.0f;
    float forwardSlip = 0.0f;
    float forwardVelocity = 0.0f;
    float sidewayVelocity = 0.0f;
    eng::Vec3 sidewayForce{0.0f};
    eng::Vec3 forwardForce{0.0f};
    eng::Vec3 myUp{0.0f, 1.0f, 0.0f};
    eng::Vec3 myRight{1.0f, 0.0f, 0.0f};
    eng::Vec3 myForward{0.0f, 0.0f, 1.0f};
    eng::Vec3 transPos{0.0f};
    eng::Vec3 totalForce{0.0f};
    float rotationAngle = 0.0f;
    eng::Vec3 rayOrigin{0.0f};
    eng::Vec3 rayDirection{0.0f, -1.0f, 0.0f};
    eng::RaycastHit hit;
    std::vector<eng::RaycastHit> mHits;  // scratch for rays that may cross the car's own body
    float deltaTime = 0.02f;
    eng::Vec3 springForce{0.0f};
    eng::Vec3 dampingForce{0.0f};
    eng::Vec3 suspensionTotalForce{0.0f};
    float compressedSpringRate = 0.0f;
};

}  // namespace game
