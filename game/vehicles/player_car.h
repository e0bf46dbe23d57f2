#pragma once
// The player's car: a rigid body on four ray-cast wheels with a simple engine,
// an automatic gearbox, brakes and reverse, speed-dependent steering, anti-spin,
// air drag and the start push; it also tallies the run's progress and scores.
// Split by concern: player_car.cpp (set-up, frame and step order),
// player_car_drivetrain.cpp, player_car_scoring.cpp, player_car_effects.cpp,
// player_car_contacts.cpp.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/spline/spline_group.h"
#include "game/vehicles/drive_input.h"
#include "game/world/base_vehicle.h"
#include "game/world/player_car_view.h"

namespace eng {
class AudioClip;
class AudioSource;
class Collider;
class MeshRenderer;
class ParticleEmitter;
class PhysicsMaterial;
class RigidBody;
}  // namespace eng

namespace game {

class UniversalWheel;
class Skidmark;

class PlayerCar : public BaseVehicle, public PlayerCarView {
  public:
    enum DriveType : int { DT_4WD = 0, DT_FWD = 1, DT_RWD = 2 };

    PlayerCar() = default;
    /// Copies the tuning fields only.
    PlayerCar(const PlayerCar& other);
    ~PlayerCar() override;

    /// Fields: the tuning values by name ("msteer", "maxTork", "gearRatios", "driveType"
    /// as 0..2 or "DT_4WD"/"DT_FWD"/"DT_RWD", "comOffset", ...).
    void read(const eng::Json& fields) override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter(const eng::Collision& c) override;
    void onCollisionStay(const eng::Collision& c) override;

    // BaseVehicle hooks.
    void myUpdate() override {}
    void roadBlockChanged(eng::SceneObject* road) override;
    void hitLastRoad() override;
    void hitPedestrian() override;
    void setRideOnCars(bool enable) override;

    void setControllable(bool b) { mControllable = b; }
    bool isControllable() const { return mControllable; }
    /// Developer autopilot: pulls the car along the road at up to maxSpeed km/h.
    void debugForward(float force, float maxSpeed);
    /// Takes this step's input: the frame's drive input, or the autopilot's when it is on.
    void readDriveInput();

    // Scoring getters.
    float getSpeed() const override { return cspeed; }
    float getRPM() const { return curRpm; }
    float getRPMRatio() const { return curRpm / maxRpm; }
    float getFT() const override { return mSplineFT; }
    float getDistanceTraveled() const { return distanceTraveled; }
    float getTotalDistanceTraveled() const { return totalDistanceTraveled + distanceTraveled; }
    int getCheckpointCt() const { return checkpointCt; }
    int getCheckPointScore() const { return checkpointCt * 50; }
    int getDistanceScore() const;
    int getCurrentDrift() const { return static_cast<int>(currentDrift); }
    int getDriftScore() const {
        return static_cast<int>(currentDrift + static_cast<float>(totalDrift));
    }
    int getCurrentFly() const { return static_cast<int>(currentFly); }
    int getFlyScore() const {
        return static_cast<int>((currentFly + static_cast<float>(totalFly)) * 0.2f);
    }
    int getBustedCars() const { return bustedCars; }
    int getCurrentPenalty() const { return currentPenalty; }
    int getTotalPenalty() const { return totalPenalty; }
    int getCurrentKills() const { return currentKills; }
    int getTotalKills() const { return currentKills + totalKills; }
    int getKillScore() const { return (currentKills + totalKills) * 50; }
    int getPenaltyScore() const { return (currentKills + totalKills) * 50 + totalPenalty; }
    int getScore() const;

    // Scoring events.
    void addBustedCar() override { ++bustedCars; }
    /// A hit on anything that is not road surface.
    void addPenalty();
    /// Checkpoint reached (or run over): banks the stretch and starts the next.
    void resetDistanceTraveled();
    void playPenaltySound(bool play, bool loop);
    /// Banks the hit and casualty streaks still running, as their timers would:
    /// the results read the totals once, and the last seconds' hits count too.
    void closeStreaks();

    // Step parts, public so tests and tools can drive them one by one.
    void setup();
    void updateWindForces();
    void updateStates();
    void updateEngineAndBrakes();
    void updateAutoTransmission();
    void updateSteering();
    void updateAntiSpin();
    void updateCurrentDrift();
    void updateCurrentFly();
    void updateProgress();
    void updateStreakTimers(float dt);
    // Contacts and recovery.
    void checkOutOffWorld();
    void checkFlipped();
    /// Facing more than about 104 degrees away from the road's direction.
    bool isInversed() const;
    /// Other cars overlap the car's box.
    bool checkPlacementCollision();
    /// Body contacts with every traffic car, and their riding on cars, on or off.
    void setCollision(bool enable);
    /// Signal timer, ghost phase and lamps for a frame of dt seconds.
    void updateLights();
    void updateLights(float dt);
    /// Runs the signal timer down by dt (ghost phase included); the signal code
    /// to show this frame: 0 none, 1 left, 2 right, 3 both.
    int stepSignals(float dt);
    /// Adds the positional hit sound source when the car has none.
    void ensureHitSound();
    /// The physics material of road surfaces (set by the road generator):
    /// touching it costs nothing and counts towards the flip time.
    static std::shared_ptr<eng::PhysicsMaterial> roadSurface;
    static bool isRoadSurface(const eng::Collider* c);
    /// Set-up of the sparks, the smoke per wheel and the skid marks (from the scene).
    void setupEffects();
    /// Set-up of the hit and backfire sound sources; hides the flames.
    void setupEffectSounds();
    /// Skid marks on the ten-per-second tick, squeal and smoke (every frame).
    void visualUpdate();
    void engineSoundUpdate();
    /// Backfire flames and bang (every physics step).
    void muzzleUpdate();

    UniversalWheel* wheel(int i) const { return i == 0 ? mFL : i == 1 ? mFR : i == 2 ? mRL : mRR; }
    eng::RigidBody* body() const { return mBody; }

    eng::RigidBody* mBody = nullptr;
    UniversalWheel* mFL = nullptr;
    UniversalWheel* mFR = nullptr;
    UniversalWheel* mRL = nullptr;
    UniversalWheel* mRR = nullptr;
    eng::AudioSource* mEngineSnd = nullptr;
    eng::AudioSource* mSkidSnd = nullptr;
    eng::AudioSource* mPenaltySound = nullptr;
    eng::AudioSource* mHitSound = nullptr;
    std::shared_ptr<eng::AudioClip> mHitClip1;
    std::shared_ptr<eng::AudioClip> mHitClip2;
    eng::ParticleEmitter* mBurst = nullptr;
    eng::ParticleEmitter* mSmokeFL = nullptr;
    eng::ParticleEmitter* mSmokeFR = nullptr;
    eng::ParticleEmitter* mSmokeRL = nullptr;
    eng::ParticleEmitter* mSmokeRR = nullptr;
    bool mControllable = false;
    float csteer = 0.0f;
    float msteer = 30.0f;
    float steeringAssist = 0.0f;
    float ctork = 0.0f;
    float maxTork = 2000.0f;
    float brakeTork = 10000.0f;
    float underSteerRecoverPower = 100.0f;
    float overSteerRecoverPower = 200.0f;
    eng::Vec3 comOffset{0.0f};
    float cspeed = 0.0f;
    float tspeed = 0.0f;
    float wspeed = 0.0f;
    float slipFL = 0.0f, slipFR = 0.0f, slipRL = 0.0f, slipRR = 0.0f;
    DriveType driveType = DT_4WD;
    float minRpm = 900.0f;
    float maxRpm = 6500.0f;
    float refRpm = 5000.0f;
    float curRpm = 900.0f;
    float rpmAcc = 16.0f;
    float rpmSpeed = 1000.0f;
    int curGear = 1;
    int maxGear = 5;
    bool rearGear = false;
    std::vector<float> gearRatios{4.8f, 3.214f, 1.792f, 1.194f, 0.914f, 0.784f};
    float wheelRPMToKMH = 0.0f;
    static constexpr float mAirDensity = 1.225f;
    float mDragCoefficient = 2.5f;
    static constexpr float mDownForceCoefficient = 0.5f;
    float mStartTime = 3.0f;
    bool zeroContact = false;
    float flipTime = 0.0f;
    float mSplineFT = 0.0f;
    float mMaxSplineFT = 0.0f;
    /// Where the last progress step found the car on the road.
    eng::SplineGroup::NearestHint mRoadHint;
    int mSkidCt = 0;
    float slipThreshold = 1.0f;
    int checkpointCt = 0;
    float distanceTraveled = 0.0f;
    float totalDistanceTraveled = 0.0f;
    float remainDistance = 0.0f;
    float lastDistance = 0.0f;
    int bustedCars = 0;
    static constexpr float driftCoeff = 0.01f;
    int totalDrift = 0;
    float currentDrift = 0.0f;
    float driftTimer = 0.0f;
    int totalFly = 0;
    float currentFly = 0.0f;
    float flyTimer = 0.0f;
    int currentPenalty = 0;
    int totalPenalty = 0;
    float penaltyTime = 0.0f;
    int totalKills = 0;
    int currentKills = 0;
    float killtime = 0.0f;
    eng::Transform* Muzzles = nullptr;
    std::shared_ptr<eng::AudioClip> MuzzleClip;
    float MuzzleVolume = 0.1f;
    float MuzzlePitch = 0.2f;
    float MuzzleInterval = 0.1f;
    float MuzzleLimit = 0.1f;
    eng::AudioSource* mMuzzleSound = nullptr;
    float mLastRpm = 0.0f;
    float mLastTime = 0.0f;
    bool limiter = false;
    bool gasOn = false;
    Skidmark* smarkFL = nullptr;
    Skidmark* smarkFR = nullptr;
    Skidmark* smarkRL = nullptr;
    Skidmark* smarkRR = nullptr;

    static int skidFL, skidFR, skidRL, skidRR;
    /// The on-screen controls' storage (touch buttons, wheel, tilt; the gamepad
    /// stick writes isteer too). Read once per frame into the drive input, never
    /// inside a step.
    static bool ileft, iright, iup, idown;
    static float isteer;
    static eng::Vec3 skidOffset;

    /// Seams to the road: the checkpoint marker and the checkpoint event. The road
    /// generator sets them; unset they do nothing.
    static std::function<void(const eng::Vec3&, const eng::Quat&)> showCheckPoint;
    static std::function<void()> checkPointReached;
    /// Called at the end of the car's set-up (origin follower, sky dome, camera).
    static std::function<void(PlayerCar&)> onCarSetup;
    /// Target distance used when no race level runs (tests, tools).
    static float defaultTargetDistance;

  private:
    eng::Routine playCheckpointSound();
    void setGhostVisible(bool visible);
    void startGhost();
    eng::Collider* mCollisionCollider = nullptr;
    std::vector<eng::MeshRenderer*> mGhostRenderers;
    float driveWheelRpm() const;
    bool mSetUp = false;
    std::string mMuzzlesName;      // stored name of the backfire object
    eng::Vec3 mMuzzleScale{1.0f};  // the flames' modelled size
    DriveInput mStepInput;         // this step's: the frame's drive input, or the autopilot's
};

}  // namespace game
