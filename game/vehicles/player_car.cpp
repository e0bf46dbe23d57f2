// PlayerCar: stored fields, first-frame set-up and the order of the per-frame
// and physics-step work.
#include "game/vehicles/player_car.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component_registry.h"
#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/spline/spline_group.h"
#include "game/common/utility.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/race_run.h"
#include "game/vehicles/universal_wheel.h"

namespace game {

// These statics belong to the class, not to one car. setup() resets the skid and input ones, so
// setting up any car releases the controls for all of them.
int PlayerCar::skidFL = -1;
int PlayerCar::skidFR = -1;
int PlayerCar::skidRL = -1;
int PlayerCar::skidRR = -1;
bool PlayerCar::ileft = false;
bool PlayerCar::iright = false;
bool PlayerCar::iup = false;
bool PlayerCar::idown = false;
float PlayerCar::isteer = 0.0f;
eng::Vec3 PlayerCar::skidOffset{0.0f};
std::function<void(const eng::Vec3&, const eng::Quat&)> PlayerCar::showCheckPoint;
std::function<void()> PlayerCar::checkPointReached;
// May be left empty; setup() tests it first, because calling an empty std::function throws.
std::function<void(PlayerCar&)> PlayerCar::onCarSetup;
// The distance to go when a car is set up without a current RaceRun.
float PlayerCar::defaultTargetDistance = 1000.0f;

// Copies the tuning values and shared clips. PlayerCar members missing from the list are not taken
// from the source, so a new tuning field has to be added here by hand or copies lose it. curRpm
// starts from the source's minRpm, not from the revs it is running at.
PlayerCar::PlayerCar(const PlayerCar& o)
    : BaseVehicle(o),
      mHitClip1(o.mHitClip1),
      mHitClip2(o.mHitClip2),
      msteer(o.msteer),
      steeringAssist(o.steeringAssist),
      maxTork(o.maxTork),
      brakeTork(o.brakeTork),
      underSteerRecoverPower(o.underSteerRecoverPower),
      overSteerRecoverPower(o.overSteerRecoverPower),
      comOffset(o.comOffset),
      driveType(o.driveType),
      minRpm(o.minRpm),
      maxRpm(o.maxRpm),
      refRpm(o.refRpm),
      curRpm(o.minRpm),
      rpmAcc(o.rpmAcc),
      rpmSpeed(o.rpmSpeed),
      curGear(o.curGear),
      gearRatios(o.gearRatios),
      mDragCoefficient(o.mDragCoefficient),
      slipThreshold(o.slipThreshold),
      MuzzleClip(o.MuzzleClip),
      MuzzleVolume(o.MuzzleVolume),
      MuzzlePitch(o.MuzzlePitch),
      MuzzleInterval(o.MuzzleInterval),
      MuzzleLimit(o.MuzzleLimit),
      mMuzzlesName(o.mMuzzlesName) {}

PlayerCar::~PlayerCar() = default;

void PlayerCar::read(const eng::Json& j) {
    namespace js = eng::json;
    js::read(j, "msteer", msteer);
    js::read(j, "steeringAssist", steeringAssist);
    js::read(j, "maxTork", maxTork);
    js::read(j, "brakeTork", brakeTork);
    js::read(j, "underSteerRecoverPower", underSteerRecoverPower);
    js::read(j, "overSteerRecoverPower", overSteerRecoverPower);
    js::read(j, "comOffset", comOffset);
    // readDriveType() works on an int, so the enum goes through a local that starts with the
    // current drive type.
    int drive = driveType;
    readDriveType(j, drive, "[vehicles]");
    driveType = static_cast<DriveType>(drive);
    js::read(j, "minRpm", minRpm);
    js::read(j, "maxRpm", maxRpm);
    js::read(j, "refRpm", refRpm);
    js::read(j, "rpmAcc", rpmAcc);
    js::read(j, "rpmSpeed", rpmSpeed);
    js::read(j, "curGear", curGear);
    std::vector<float> ratios;
    if (js::read(j, "gearRatios", ratios)) {
        // Read into a local first, so a list that is too short never replaces the usable one.
        // Entry 0 is the final drive and the gears start at index 1, hence the minimum of two.
        if (ratios.size() >= 2)
            gearRatios = std::move(ratios);
        else
            eng::Log::warning(
                "[vehicles] gearRatios needs the final drive and at least one gear; defaults kept");
    }
    js::read(j, "mDragCoefficient", mDragCoefficient);
    js::read(j, "slipThreshold", slipThreshold);
    js::read(j, "MuzzleVolume", MuzzleVolume);
    js::read(j, "MuzzlePitch", MuzzlePitch);
    js::read(j, "MuzzleInterval", MuzzleInterval);
    js::read(j, "MuzzleLimit", MuzzleLimit);
    js::read(j, "Muzzles", mMuzzlesName);
    // Without a path the clip already set stays. A path that fails to load leaves the pointer null
    // and logs a warning, so users of these clips have to allow for null.
    auto clip = [&j](const char* key, std::shared_ptr<eng::AudioClip>& out) {
        std::string path;
        if (!js::read(j, key, path)) return;
        out = eng::Resources::load<eng::AudioClip>(path);
        if (!out) eng::Log::warning(std::string("[vehicles] ") + key + ": no clip '" + path + "'");
    };
    clip("mHitClip1", mHitClip1);
    clip("mHitClip2", mHitClip2);
    clip("MuzzleClip", MuzzleClip);
    // Both ends are replaced together, since keeping one could still give an empty range. A minRpm
    // of 3000 with a maxRpm of 2500 becomes 900 and 6500; equal values are refused as well.
    if (maxRpm <= minRpm) {
        eng::Log::warning("[vehicles] maxRpm must exceed minRpm; defaults kept");
        minRpm = 900.0f;
        maxRpm = 6500.0f;
    }
    // Comes after the range check so that it takes the corrected minRpm.
    curRpm = minRpm;
}

namespace {

// Gives null both when the object is missing and when it carries no wheel component. The car is
// still set up then, but fixedUpdate() does nothing while any of the four wheels is null.
UniversalWheel* wheelNamed(eng::SceneObject* root, const char* name) {
    eng::SceneObject* o = Utility::FindChild(root, name);
    UniversalWheel* w = o ? o->getComponent<UniversalWheel>() : nullptr;
    if (!w) eng::Log::warning(std::string("[vehicles] car model has no wheel ") + name);
    return w;
}

}  // namespace

void PlayerCar::start() { setup(); }

// Binds the car to its model, body, wheels, road and sounds, then puts the run state back to its
// start. The tuning from read() has to be in place first, because curRpm and maxGear are derived
// from it. mSetUp is raised near the end, and the onCarSetup hook runs last so that it gets a
// finished car.
void PlayerCar::setup() {
    bindModel();
    eng::SceneObject& self = sceneObject();

    // 1. Body.
    mBody = self.getComponent<eng::RigidBody>();
    if (mBody) {
        mBody->setCenterOfMass(mBody->centerOfMass() + comOffset);
        mBody->setDrag(0.0f);
        mBody->setAngularDrag(0.05f);
        mBody->setSleepingAllowed(false);
    } else {
        eng::Log::warning("[vehicles] player car has no rigid body; it will not drive");
    }
    // 2. Wheels.
    mFL = wheelNamed(&self, "FrontTireL");
    mFR = wheelNamed(&self, "FrontTireR");
    mRL = wheelNamed(&self, "RearTireL");
    mRR = wheelNamed(&self, "RearTireR");
    // 3. The road.
    if (eng::SceneObject* track = eng::SceneObject::find("Track"))
        mSpline = track->getComponent<eng::SplineGroup>();
    // 4. Sounds: engine, skid, beep.
    std::vector<eng::AudioSource*> sources;
    self.getComponents<eng::AudioSource>(sources);
    // The order of the audio sources on the object decides their roles: engine, skid, penalty.
    // Reordering them in the model swaps the sounds, and a missing one leaves its pointer
    // unassigned here.
    if (sources.size() > 0) mEngineSnd = sources[0];
    if (sources.size() > 1) mSkidSnd = sources[1];
    if (sources.size() > 2) {
        mPenaltySound = sources[2];
        mPenaltySound->volume = 0.5f;
        mPenaltySound->pitch = 0.75f;
    }
    ensureHitSound();
    // 5. Effects: sparks, smoke per wheel, skid marks.
    setupEffects();
    // 7. Statistics overlay, when the model carries one.
    for (auto& c : self.components())
        if (eng::ComponentRegistry::typeNameOf(*c) == "Statistics")
            c->setEnabled(Utility::showStatics);

    // 8. Run state.
    mControllable = false;
    bustedCars = checkpointCt = 0;
    distanceTraveled = totalDistanceTraveled = lastDistance = csteer = flipTime = 0.0f;
    remainDistance = defaultTargetDistance;
    // A current race replaces the default distance set just above.
    if (RaceRun* run = RaceRun::current()) remainDistance = run->getTargetRange();
    curGear = 1;
    slipFL = slipFR = slipRL = slipRR = wspeed = cspeed = tspeed = 0.0f;
    curRpm = minRpm;
    rearGear = false;
    // 9. Gearing.
    wheelRPMToKMH = (mFL ? mFL->radius : 0.35f) * 6.2831855f * 60.0f / 1000.0f;
    // The final drive at index 0 is not a gear: six entries give a maxGear of 5, which is also the
    // last valid index.
    maxGear = static_cast<int>(gearRatios.size()) - 1;
    // 10. Class-wide input and skid state.
    skidFL = skidFR = skidRL = skidRR = -1;
    ileft = iright = iup = idown = false;
    isteer = 0.0f;
    // The statics above feed the next gather(), but this frame's snapshot may already hold the old
    // presses. Clearing it too keeps a step before that gather from driving on them.
    DriveInput::clearControls();
    skidOffset = eng::Vec3(0.0f);
    // 11. Tallies.
    mSplineFT = mMaxSplineFT = 0.0f;
    totalDrift = totalFly = currentPenalty = totalPenalty = totalKills = currentKills = 0;
    currentDrift = driftTimer = currentFly = flyTimer = penaltyTime = 0.0f;
    // 12. Hazard lights while the countdown runs.
    mSignalTime = 23.0f;
    // 13.
    setRideOnCars(false);
    // 14. Hit and backfire sounds, the flames hidden.
    setupEffectSounds();
    // Opens the gate that update() and fixedUpdate() check, so it follows the binding and resets
    // above.
    mSetUp = true;
    // 6: the origin follower and the sky dome belong to the road code; it hooks in here.
    if (onCarSetup) onCarSetup(*this);
}

void PlayerCar::update() {
    if (!mSetUp) return;
    const float dt = eng::Time::deltaTime();
    if (mStartTime > 0.0f) {
        mStartTime -= dt;
        if (mStartTime < 0.0f) mControllable = true;
    }
    updateProgress();
    updateStreakTimers(dt);
    visualUpdate();
    updateLights();
    engineSoundUpdate();
}

// Works on a copy, so what the autopilot writes lasts for this step and leaves
// DriveInput::current() as gathered. Autopilot::step() sets up, down and steer; the bound keys and
// debug keys keep their gathered values.
void PlayerCar::readDriveInput() {
    // The frame's input, gathered before the steps; the autopilot drives the step instead when on.
    mStepInput = DriveInput::current();
    if (Autopilot::IsEnabled()) Autopilot::step(*this, mStepInput);
}

// Runs only for a car with a body and all four wheels, so the updates below may count on those
// pointers. The input is read first because the lines after it take their values from mStepInput.
void PlayerCar::fixedUpdate() {
    if (!mSetUp || !mBody || !mFL || !mFR || !mRL || !mRR) return;
    readDriveInput();

    // With several of these keys held the last test wins: Q and Z together give 35.
    if (mStepInput.signal3) mSignalTime = 3.0f;
    if (mStepInput.signal13) mSignalTime = 13.0f;
    if (mStepInput.signal35) mSignalTime = 35.0f;

    // A rolling start while the start timer runs, until cspeed reaches 20. Multiplying by the step
    // length makes the gain 10 per second whatever the step rate: a step of 0.02 s adds 0.2.
    if (mStartTime > 0.0f && cspeed < 20.0f)
        mBody->addForce(mTrans->forward() * (10.0f * eng::Time::fixedDeltaTime()),
                        eng::ForceMode::VelocityChange);

    // True only when all four wheels are off the ground; one touching wheel is enough to clear it.
    // It is refreshed ahead of the updates below so that it describes this step.
    zeroContact =
        !mFL->HasContact() && !mFR->HasContact() && !mRL->HasContact() && !mRR->HasContact();
    checkOutOffWorld();
    updateWindForces();
    updateStates();
    updateEngineAndBrakes();
    updateAutoTransmission();
    updateSteering();
    updateAntiSpin();
    updateCurrentDrift();
    updateCurrentFly();
    checkFlipped();
    muzzleUpdate();
}

}  // namespace game
