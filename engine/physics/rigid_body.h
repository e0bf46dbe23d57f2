#pragma once
// A rigid body moves its object by physics. Its colliders are the enabled
// colliders on its object and its descendants (down to another body).
// Drag follows v <- v / (1 + drag * dt) each step (angular drag likewise).
// A kinematic body follows its transform and pushes dynamic ones; moving a
// dynamic body's transform by code teleports it at the next step (velocity kept).
#include "engine/core/component.h"
#include "engine/physics/force_mode.h"

namespace eng {

namespace physics_detail {
struct BodyImpl;
class PhysicsWorld;
}  // namespace physics_detail

class RigidBody : public Component {
  public:
    RigidBody() = default;
    /// Copies the stored settings only.
    RigidBody(const RigidBody& other);
    ~RigidBody() override;

    float mass() const { return mMass; }
    /// Refuses zero, negative or non-finite masses (one log line).
    void setMass(float m);
    float drag() const { return mDrag; }
    void setDrag(float d);
    float angularDrag() const { return mAngularDrag; }
    void setAngularDrag(float d);
    bool useGravity() const { return mUseGravity; }
    void setUseGravity(bool g);
    bool isKinematic() const { return mIsKinematic; }
    void setIsKinematic(bool k);
    /// Whether the body may fall asleep when at rest (off for bodies the game drives).
    bool sleepingAllowed() const { return mSleepingAllowed; }
    void setSleepingAllowed(bool allowed);

    /// Centre of mass in the object's local frame: computed from the colliders
    /// until set (the game adds offsets to it).
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    /// Back to the centre computed from the colliders.
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;

    /// Linear velocity (m/s, world) and angular velocity (rad/s, world).
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    /// Velocity of the body at a world point.
    Vec3 getPointVelocity(const Vec3& worldPoint) const;
    /// Same with the point in the object's local frame.
    Vec3 getRelativePointVelocity(const Vec3& localPoint) const;

    /// Forces at the centre of mass (world axes), at a world point, in local axes.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    /// Torque about world axes or about the body's local axes.
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);

    /// Moves a kinematic body to a pose at the next step, with the velocity that takes it there.
    void movePosition(const Vec3& p);
    void moveRotation(const Quat& q);
    /// Pose of the body's object as physics sees it.
    Vec3 position() const;
    Quat rotation() const;

    bool isSleeping() const;
    void wakeUp();
    void sleep();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    /// Fields: "mass", "drag", "angularDrag", "useGravity", "isKinematic",
    /// "centerOfMass" (sets it), "sleepingAllowed".
    void read(const Json& fields) override;

  private:
    friend class physics_detail::PhysicsWorld;
    bool refuse(const Vec3& v, const char* what);

    float mMass = 1.0f;
    float mDrag = 0.0f;
    float mAngularDrag = 0.05f;
    bool mUseGravity = true;
    bool mIsKinematic = false;
    bool mSleepingAllowed = true;
    bool mCustomCenterOfMass = false;
    bool mLoggedBadInput = false;
    Vec3 mCenterOfMass{0.0f};
    // Values set before the body is in the world.
    Vec3 mPendingVelocity{0.0f};
    Vec3 mPendingAngularVelocity{0.0f};
    physics_detail::BodyImpl* mImpl = nullptr;
};

}  // namespace eng
