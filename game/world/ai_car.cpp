/*
 * Runs one traffic car from set-up through driving. start() finds the car's parts by name and,
 * given a rigid body, ends in freeze(), so the car begins parked. In fixedUpdate() the height
 * check comes first, even for a parked car, and through hitLimit() it either parks the car or
 * tries to bring it back. A car in play then measures its speed and sets torques, steers toward a
 * point ahead on the spline, and looks for jams and overturning. That order matters: steering
 * reads the fresh cspeed, and the jam check reads the fresh steer angles.
 */
#include "game/world/ai_car.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/json_util.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/spline/spline_group.h"
#include "game/common/utility.h"
#include "game/world/car_collision.h"
#include "game/world/entity_manager.h"
#include "game/world/traffic_pool.h"

namespace game {

// Shared gate for all traffic cars: while it is false, reset() returns at once and no parked car
// comes back into play.
bool AICar::resetOk = false;

// The horn clips are shared with the source car, not loaded again. The pointers to body, wheels
// and sounds are left null, so a copy cannot drive another car's parts before its own start() has
// run.
AICar::AICar(const AICar& o)
    : BaseVehicle(o),
      horn1Clip(o.horn1Clip),
      horn2Clip(o.horn2Clip),
      msteer(o.msteer),
      maxTork(o.maxTork),
      brakeTork(o.brakeTork),
      targetSpeed(o.targetSpeed),
      ctargetSpeed(o.ctargetSpeed),
      comOffset(o.comOffset),
      lineDistance(o.lineDistance),
      oppositeWay(o.oppositeWay),
      driveType(o.driveType) {}

void AICar::read(const eng::Json& j) {
    namespace js = eng::json;
    js::read(j, "msteer", msteer);
    js::read(j, "maxTork", maxTork);
    js::read(j, "brakeTork", brakeTork);
    // Both speeds must agree until reset() draws a varied cruising speed from targetSpeed.
    if (js::read(j, "targetSpeed", targetSpeed)) ctargetSpeed = targetSpeed;
    js::read(j, "comOffset", comOffset);
    js::read(j, "lineDistance", lineDistance);
    js::read(j, "oppositeWay", oppositeWay);
    int drive = driveType;
    readDriveType(j, drive, "[world]");
    driveType = static_cast<DriveType>(drive);
    // A missing key or empty path keeps the clip already set, while a path that fails to load
    // replaces it with null and logs a warning.
    auto clip = [&](const char* key, std::shared_ptr<eng::AudioClip>& out) {
        std::string path;
        if (!js::read(j, key, path) || path.empty()) return;
        out = eng::Resources::load<eng::AudioClip>(path);
        if (!out)
            eng::Log::warning(std::string("[world] traffic ") + key + " \"" + path +
                              "\" not found");
    };
    clip("horn1Clip", horn1Clip);
    clip("horn2Clip", horn2Clip);
}

void AICar::start() {
    bindModel();
    mBody = getComponent<eng::RigidBody>();
    if (!mBody) {
        eng::Log::warning("[world] traffic car " + sceneObject().name() +
                          " has no rigid body; it stays out of play");
        // Counted off as the first-frame parking would, so the pool's counters stay true.
        --TrafficPool::activeCount;
        if (oppositeWay) --TrafficPool::oppositeCount;
        return;
    }
    // The offset is added to the body's present centre of mass, so this must run only once per
    // body.
    mBody->setCenterOfMass(mBody->centerOfMass() + comOffset);
    mBody->setDrag(0.05f);
    mBody->setAngularDrag(0.05f);

    // Both lookups give null for a part the model lacks; that is only warned about, so every later
    // use of a wheel or its visual has to test the pointer.
    auto wheelAt = [&](const char* name) -> eng::WheelCollider* {
        eng::SceneObject* o = Utility::FindChild(mModel, name);
        return o ? o->getComponent<eng::WheelCollider>() : nullptr;
    };
    auto placeOf = [&](const char* name) -> eng::Transform* {
        eng::SceneObject* o = Utility::FindChild(mModel, name);
        return o ? &o->transform() : nullptr;
    };
    mFL = wheelAt("FrontTireL");
    mFR = wheelAt("FrontTireR");
    mRL = wheelAt("RearTireL");
    mRR = wheelAt("RearTireR");
    mFLW = placeOf("FrontTireL_W");
    mFRW = placeOf("FrontTireR_W");
    mRLW = placeOf("RearTireL_W");
    mRRW = placeOf("RearTireR_W");
    if (!mFL || !mFR || !mRL || !mRR)
        eng::Log::warning("[world] traffic car " + sceneObject().name() +
                          " lacks a wheel collider");

    mRenderers.clear();
    for (const char* n :
         {"Body", "FrontTireL_W", "FrontTireR_W", "RearTireL_W", "RearTireR_W", "shadower"})
        if (eng::SceneObject* o = Utility::FindChild(mModel, n))
            if (auto* r = o->getComponent<eng::MeshRenderer>()) mRenderers.push_back(r);

    std::vector<eng::AudioSource*> sources;
    sceneObject().getComponents<eng::AudioSource>(sources);
    mEngineSnd = sources.empty() ? nullptr : sources[0];
    // The first audio source is the engine and the second the horn; a horn source that is already
    // set wins.
    if (!mHornSnd && sources.size() > 1) mHornSnd = sources[1];

    if (!mPlayerCar) mPlayerCar = TrafficPool::playerCar;
    if (eng::SceneObject* track = eng::SceneObject::find("Track"))
        mSpline = track->getComponent<eng::SplineGroup>();

    csteer = tsteer = cspeed = stuckTime = brakeTime = flipTime = hornTime = 0.0f;
    ctargetSpeed = targetSpeed;
    forward = true;
    // Circumference times 60 minutes over 1000 metres: a radius of 0.35 gives about 0.132 km/h per
    // RPM. Without a front left wheel the factor is 0.
    wheelRPMToKMH = mFL ? mFL->radius * 2.0f * eng::kPi * 60.0f / 1000.0f : 0.0f;
    mSignalTime = 0.0f;

    setRideOnCars(true);

    if (!mHornSnd) {
        mHornSnd = addPositionalSound(0.0f, 0.5f);
    }

    // Only direct children are searched, and the first one carrying a CarCollision supplies the
    // sensor collider.
    for (eng::Transform* t : transform().children())
        if (t->sceneObject().getComponent<CarCollision>()) {
            mSensor = t->sceneObject().getComponent<eng::Collider>();
            break;
        }

    mStarted = true;
    // Has to come last, since freeze() switches off the wheels, renderers and sensor found above.
    // It also takes the car off activeCount, so the pool must have counted the car in before its
    // first frame.
    freeze();
}

bool AICar::isActive() const { return mBody && !mBody->isKinematic(); }

void AICar::setRideOnCars(bool enable) {
    const int carz = eng::Layers::nameToLayer("carz");
    const int wheels = eng::Layers::nameToLayer("wheelCollider");
    if (carz < 0 || wheels < 0) return;
    // A world-wide setting: changing it re-filters every body, so only on a change.
    if (eng::Physics::getIgnoreLayerCollision(carz, wheels) != !enable)
        eng::Physics::ignoreLayerCollision(carz, wheels, !enable);
}

void AICar::update() {
    if (!isActive()) return;
    const float dt = eng::Time::deltaTime();
    eng::WheelCollider* colliders[4] = {mFL, mFR, mRL, mRR};
    eng::Transform* visible[4] = {mFLW, mFRW, mRLW, mRRW};
    // The shown wheels only carry meshes: headless nobody looks at them.
    const int shown = eng::Renderer::headless() ? 0 : 4;
    for (int i = 0; i < shown; ++i) {
        if (!colliders[i] || !visible[i]) continue;
        eng::Vec3 p;
        eng::Quat q;
        colliders[i]->getWorldPose(p, q);
        visible[i]->setPositionAndRotation(p, q);
    }
    updateLights(dt);
    if (hornTime > 0.0f) hornTime -= dt;
    // Pitch is 0.75 at rest and rises by 0.005 per km/h, so 90 km/h gives 1.2; reversing at 25
    // km/h lowers it to 0.625.
    if (mEngineSnd) mEngineSnd->pitch = cspeed * 0.01f * 0.5f + 0.75f;
}

// mSignalTime holds both the side and the time left. A left signal starts at 3 and runs to 0; a
// right one starts at 13 and is cleared on reaching 10, so each lasts three seconds. The lamp is
// lit while the fraction is above 0.5: 2.9 is on, 2.4 is off.
void AICar::updateLights(float dt) {
    if (!mRLL) return;
    int signal = 0;
    if (mSignalTime > 0.0f) {
        const float old = mSignalTime;
        const float t = old - dt;
        mSignalTime = t;
        const float frac = std::fmod(t, 1.0f);  // negative below 0: no blink on the last step
        // Without this stop a right signal would run on below 10 and blink as a left one.
        if (old > 10.0f && t <= 10.0f)
            mSignalTime = 0.0f;
        else if (t < 10.0f)
            signal = frac > 0.5f ? 1 : 0;
        else if (t > 10.0f)
            signal = frac > 0.5f ? 2 : 0;
    }
    // The lamps are only seen: headless the blink keeps time, unpainted.
    if (eng::Renderer::headless()) return;
    // All wheels get the same brake torque in updateEngineAndBrakes(), so one wheel can speak for
    // the car.
    const bool braking = mFL && mFL->brakeTorque() > 0.0f;
    showLight(signal, 1, braking ? 2 : 1);
}

void AICar::fixedUpdate() {
    if (!mBody) return;
    // freeze() leaves a parked car at carDeadPos, whose height meets the upper limit of this
    // check, so every step is also a new attempt to spawn. The call may change whether the car is
    // in play, which is why isActive() is asked only afterwards.
    checkOutOffWorld();
    if (!isActive()) return;
    const float dt = eng::Time::fixedDeltaTime();
    updateEngineAndBrakes(dt);
    updateSteering();
    updateJam(dt);
    updateOverturn(dt);
}

void AICar::updateEngineAndBrakes(float dt) {
    // Turning the world velocity into the car's own frame makes z the signed forward speed; 25 m/s
    // becomes 90 km/h, and rolling backwards is negative.
    const eng::Vec3 local = glm::conjugate(mTrans->rotation()) * mBody->velocity();
    cspeed = local.z * 3.6f;
    // The drive is all or nothing: full torque below the cruising speed and none above it. Backing
    // out uses half torque and stops pushing at 25 km/h in reverse.
    const bool wantDrive = forward ? cspeed < ctargetSpeed : cspeed > -25.0f;
    float motor = 0.0f, brake = 0.0f;
    // Braking takes precedence over driving. carInRange() sets the time to 0.1 s, so the brake
    // lets go shortly after those calls stop.
    if (brakeTime > 0.0f) {
        brake = brakeTork;
        brakeTime -= dt;
    } else if (wantDrive) {
        motor = forward ? maxTork : -0.5f * maxTork;
    }
    const bool front = driveType == DT_4WD || driveType == DT_FWD;
    const bool rear = driveType == DT_4WD || driveType == DT_RWD;
    // Mostly the same torques step after step: a setter is only called for a new
    // value (same bits, so even the sign of a zero stays as the setter would leave it).
    auto same = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    eng::WheelCollider* all[4] = {mFL, mFR, mRL, mRR};
    for (int i = 0; i < 4; ++i) {
        if (!all[i]) continue;
        const bool driven = i < 2 ? front : rear;
        const float m = driven ? motor : 0.0f;
        if (!same(all[i]->motorTorque(), m)) all[i]->setMotorTorque(m);
        if (!same(all[i]->brakeTorque(), brake)) all[i]->setBrakeTorque(brake);
    }
}

void AICar::updateSteering() {
    if (!mSpline) return;
    const float L = mSpline->length();
    if (L <= 0.0f) return;
    const eng::Vec3 pos = mTrans->position();
    const float f = mSpline->nearestFraction(pos, mRoadHint);
    // The tangent turned a quarter turn points across the road, so lineDistance is a signed
    // sideways offset from the spline.
    const eng::Vec3 r = Utility::q90cw * mSpline->tangentAt(f);
    // The aim point lies 10 m ahead plus 0.1 m per km/h, divided by the length to get a spline
    // fraction. At 90 km/h that is 19 m, or 0.019 on a 1000 m road. Oncoming cars subtract it
    // because they run against the spline.
    const float a = (cspeed * 0.1f + 10.0f) / L;
    const float fa = oppositeWay ? f - a : f + a;
    const eng::Vec3 aim = mSpline->positionAt(fa) + lineDistance * r;
    eng::Vec3 d = aim - pos;
    const float len = glm::length(d);
    // Leaves the last steer angle in place when the aim point coincides with the car, as the
    // division below would fail.
    if (len < 1e-4f) return;
    d /= len;
    const eng::Vec3 fwd = mTrans->forward();
    const float ang = eng::angle(fwd, d);
    const float s = glm::cross(fwd, d).y < 0.0f ? -1.0f : 1.0f;
    // The sign flips in reverse so that backing up still swings the nose toward the aim point.
    tsteer = std::clamp(forward ? s * ang : -s * ang, -msteer, msteer);
    csteer = tsteer;
    if (mFL) mFL->setSteerAngle(csteer);
    if (mFR) mFR->setSteerAngle(csteer);
}

// stuckTime serves both directions. Going forward it counts time below 5 km/h with the wheels
// turned over 5 degrees, so a car waiting in a straight queue never backs up. Past 2 s the car
// reverses, until the aim is within 5 degrees or another 2 s have passed.
void AICar::updateJam(float dt) {
    if (forward) {
        if (std::fabs(cspeed) < 5.0f && std::fabs(csteer) > 5.0f) {
            stuckTime += dt;
            if (stuckTime > 2.0f) {
                forward = false;
                stuckTime = 0.0f;
            }
        } else {
            stuckTime = 0.0f;
        }
    } else {
        stuckTime += dt;
        if (std::fabs(tsteer) < 5.0f || stuckTime > 2.0f) {
            forward = true;
            stuckTime = 0.0f;
        }
    }
}

void AICar::updateOverturn(float dt) {
    bool upright = false;
    for (eng::WheelCollider* w : {mFL, mFR, mRL, mRR})
        if (w && w->isGrounded()) upright = true;
    // A car on its wheels counts as upright: the angles are needed only off the ground.
    if (!upright) {
        // Folds a full-circle angle into a tilt from level, so 350 degrees counts as 10.
        auto fold = [](float a) { return a > 180.0f ? 360.0f - a : a; };
        const eng::Vec3 e = eng::eulerAngles(mTrans->rotation());
        upright = fold(e.x) <= 75.0f && fold(e.z) <= 75.0f;
    }
    if (upright) {
        flipTime = 0.0f;
        return;
    }
    flipTime += dt;
    // Three unbroken seconds are needed, as one grounded wheel or a tilt of at most 75 degrees on
    // both axes restarts the count. The car is in play here, so hitLimit() parks it.
    if (flipTime > 3.0f) {
        flipTime = 0.0f;
        hitLimit(true);
    }
}

const std::vector<float>& AICar::laneArray(bool doubleWay, bool opposite) {
    if (!doubleWay) return RoadLanes::roadOffsets;
    return opposite ? RoadLanes::roadRightOffsets : RoadLanes::roadLeftOffsets;
}

float AICar::changeLane(const std::vector<float>& lanes, float laneW, float& lineDistance) {
    // With no other lane to go to (one lane per direction) the car keeps its lane:
    // redrawing until an entry differs would never end.
    bool other = false;
    for (float l : lanes)
        if (l != lineDistance) other = true;
    if (!other) return 0.0f;
    float drawn = lineDistance;
    // The draw decides only the direction; the move is one laneW however far the drawn lane is.
    // From 5 with a width of 5, drawing 15 leads to 10 and returns 13.
    while (drawn == lineDistance)
        drawn = lanes[static_cast<size_t>(eng::Random::range(0, static_cast<int>(lanes.size())))];
    if (drawn > lineDistance) {
        const float old = lineDistance;
        lineDistance = old + laneW;
        if (lineDistance == 0.0f) lineDistance = old - 2.0f * laneW;
        return 13.0f;
    }
    const float old = lineDistance;
    lineDistance = old - laneW;
    if (lineDistance == 0.0f) lineDistance = old + 2.0f * laneW;
    return 3.0f;
}

void AICar::carCollision() {
    const float signal =
        changeLane(laneArray(TrafficPool::doubleWay, oppositeWay), RoadLanes::laneW, lineDistance);
    // Zero means the lane was kept, so a signal already running is left alone. Nothing else moves
    // the car over: updateSteering() simply aims at the new lineDistance.
    if (signal > 0.0f) mSignalTime = signal;
}

void AICar::onCollisionEnter(const eng::Collision& c) {
    if (!c.sceneObject || !EntityManager::getVehicle(c.sceneObject)) return;
    const float m = glm::length(c.relativeVelocity);
    // A hard hit that fails the first roll still gets the second, so above 15 m/s the chance is
    // 0.8 + 0.2 x 0.3 = 86 percent; between 1 and 15 it is 30.
    if ((m > 15.0f && eng::Random::range(0, 100) < 80) ||
        (m > 1.0f && eng::Random::range(0, 100) < 30))
        playHorn();
}

void AICar::playHorn() {
    if (!mHornSnd || mHornSnd->isPlaying() || hornTime > 0.0f) return;
    mHornSnd->setClip(eng::Random::range(0, 10) > 4 ? horn2Clip : horn1Clip);
    mHornSnd->volume = eng::Random::range(0.25f, 0.5f);
    mHornSnd->pitch = eng::Random::range(0.75f, 1.25f);
    mHornSnd->play();
    // Keeps the horn quiet for 5 s from its start; update() counts this down only while the car is
    // in play.
    hornTime = 5.0f;
}

}  // namespace game
