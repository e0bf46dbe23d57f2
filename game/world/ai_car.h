#pragma once
// A traffic car: a rigid body on four engine wheel colliders that follows the
// road's spline group in its lane, at a randomised cruising speed, brakes and
// changes lane when its sensor zone sees a vehicle, backs out of jams, honks
// when hit and parks itself when overturned. It is either in play (dynamic
// body) or parked at carDeadPos (kinematic body); the spawning half lives in
// ai_car_spawn.cpp.
#include <memory>
#include <vector>

#include "engine/spline/spline_group.h"
#include "game/world/base_vehicle.h"

namespace eng {
class AudioClip;
class AudioSource;
class Collider;
class MeshRenderer;
class RigidBody;
class Transform;
class WheelCollider;
}  // namespace eng

namespace game {

class PlayerCarView;

class AICar : public BaseVehicle {
  public:
    enum DriveType : int { DT_4WD = 0, DT_FWD = 1, DT_RWD = 2 };

    AICar() = default;
    /// Copies the model's tuning only; links are found again on the first frame.
    AICar(const AICar& other);

    /// Fields: "msteer", "maxTork", "brakeTork", "targetSpeed", "comOffset",
    /// "driveType" (0..2 or "DT_4WD"/"DT_FWD"/"DT_RWD"), "horn1Clip", "horn2Clip",
    /// "lineDistance", "oppositeWay".
    void read(const eng::Json& fields) override;
    /// First-frame set-up; ends parked.
    void start() override;
    /// Visible wheels, lamps, horn timer and engine pitch while in play.
    void update() override;
    /// Height check always; then engine, steering, jam and overturn while in play.
    void fixedUpdate() override;
    /// Horn when hit by another vehicle.
    void onCollisionEnter(const eng::Collision& c) override;

    bool isAI() const override { return true; }
    /// In play: the body is not kinematic.
    bool isActive() const;
    void setLineDistance(float f) { lineDistance = f; }
    void setOppositeWay(bool b) { oppositeWay = b; }
    /// Lets wheels stand on car bodies (a world-wide layer setting).
    void setRideOnCars(bool enable) override;
    /// One lane width toward a random other lane, with the turn signal.
    void carCollision();
    void carInRange() { brakeTime = 0.1f; }
    void playHorn();

    // Parking and spawning.
    void freeze();
    void hitLimit(bool back) override;
    void reset();
    /// Puts a parked car in play at `position`, heading along `orientation` (its
    /// yaw only), moving at speedRatio x targetSpeed; counts it in.
    void enterPlay(const eng::Vec3& position, const eng::Quat& orientation, float speedRatio);
    /// True when a collider of the car layer lies within 15 m of `position`.
    bool checkPlacementCollision(const eng::Vec3& position) const;
    void checkOutOffWorld();

    // Step parts, public for tests.
    void updateEngineAndBrakes(float dt);
    void updateSteering();
    void updateJam(float dt);
    void updateOverturn(float dt);
    void updateLights(float dt);

    /// The lane change's choice: moves `lineDistance` one lane width toward a random
    /// other entry of `lanes` (never onto 0) and returns the signal time (13 right,
    /// 3 left), or keeps it and returns 0 when `lanes` has no other entry.
    static float changeLane(const std::vector<float>& lanes, float laneW, float& lineDistance);
    /// The lane array of a car's direction on a one-way or two-way road.
    static const std::vector<float>& laneArray(bool doubleWay, bool opposite);
    /// Spawn cool-down for a pool size, the player's speed (km/h) and the cars in play.
    static float coolDown(int aiCount, float playerSpeed, int activeCount);

    eng::WheelCollider* wheel(int i) const {
        return i == 0 ? mFL : i == 1 ? mFR : i == 2 ? mRL : mRR;
    }
    eng::RigidBody* body() const { return mBody; }

    PlayerCarView* mPlayerCar = nullptr;
    eng::RigidBody* mBody = nullptr;
    eng::WheelCollider* mFL = nullptr;
    eng::WheelCollider* mFR = nullptr;
    eng::WheelCollider* mRL = nullptr;
    eng::WheelCollider* mRR = nullptr;
    eng::Transform* mFLW = nullptr;
    eng::Transform* mFRW = nullptr;
    eng::Transform* mRLW = nullptr;
    eng::Transform* mRRW = nullptr;
    std::vector<eng::MeshRenderer*> mRenderers;
    eng::AudioSource* mEngineSnd = nullptr;
    eng::AudioSource* mHornSnd = nullptr;
    std::shared_ptr<eng::AudioClip> horn1Clip;
    std::shared_ptr<eng::AudioClip> horn2Clip;
    float csteer = 0.0f;
    float tsteer = 0.0f;
    float msteer = 30.0f;
    float maxTork = 500.0f;
    float brakeTork = 500.0f;
    float cspeed = 0.0f;
    float targetSpeed = 90.0f;
    float ctargetSpeed = 90.0f;
    eng::Vec3 comOffset{0.0f};
    bool forward = true;
    float stuckTime = 0.0f;
    float brakeTime = 0.0f;
    float lineDistance = 5.0f;
    bool oppositeWay = false;
    static bool resetOk;
    float flipTime = 0.0f;
    float hornTime = 0.0f;
    DriveType driveType = DT_4WD;
    float wheelRPMToKMH = 0.0f;

    /// The sensor zone's collider: off while parked, so the pile of parked cars
    /// at carDeadPos makes no zone pairs.
    eng::Collider* mSensor = nullptr;
    /// The first-frame set-up has run.
    bool mStarted = false;
    /// Where the last steering step found the car on the road.
    eng::SplineGroup::NearestHint mRoadHint;
};

}  // namespace game
