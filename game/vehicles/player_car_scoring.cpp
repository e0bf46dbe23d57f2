// PlayerCar run scoring: progress along the road, checkpoints, drift, airborne
// distance, penalty and pedestrian streaks.
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/spline/spline_group.h"
#include "game/common/utility.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/race_run.h"
#include "game/vehicles/universal_wheel.h"

namespace game {

namespace {

inline float signOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }
// The y part of cross(a, b); its sign tells which way b is turned from a about the vertical.
inline float crossY(const eng::Vec3& a, const eng::Vec3& b) { return a.z * b.x - a.x * b.z; }

inline eng::Vec3 flat(eng::Vec3 v) {
    // The height goes before the length is taken, so a slope does not shorten the heading. A
    // near-zero or vertical vector gives zero.
    v.y = 0.0f;
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : eng::Vec3(0.0f);
}

}  // namespace

// One point per 20 units over all stretches: 50 units make 2.5, which rounds to 2, and 70 make
// 3.5, which rounds to 4.
int PlayerCar::getDistanceScore() const {
    // Halves go to the even neighbour (the default rounding mode).
    return static_cast<int>(std::nearbyint((totalDistanceTraveled + distanceTraveled) * 0.05f));
}

int PlayerCar::getScore() const {
    return getDistanceScore() + bustedCars + checkpointCt * 50 + getDriftScore() + getFlyScore();
}

void PlayerCar::addPenalty() {
    penaltyTime = 3.0f;
    ++currentPenalty;
}

void PlayerCar::hitPedestrian() {
    killtime = 3.0f;
    ++currentKills;
}

void PlayerCar::roadBlockChanged(eng::SceneObject* road) {
    BaseVehicle::roadBlockChanged(road);
    // The furthest fraction belongs to one spline. Carried over from another road, it would hide
    // progress until the car had passed it.
    if (mSpline) mMaxSplineFT = mSpline->nearestFraction(getPosition());
}

void PlayerCar::updateProgress() {
    if (!mSpline) return;
    mSplineFT = mSpline->nearestFraction(getPosition(), mRoadHint);
    // Only ground beyond the furthest point counts, so reversing and driving the same stretch
    // again earns nothing.
    if (mSplineFT <= mMaxSplineFT) return;
    const eng::Vec3 p0 = mSpline->positionAt(mMaxSplineFT);
    const eng::Vec3 p1 = mSpline->positionAt(mSplineFT);
    mMaxSplineFT = mSplineFT;
    lastDistance = glm::length(eng::Vec3(p0.x, p1.y, p0.z) - p1);
    const float old = distanceTraveled;
    distanceTraveled += lastDistance;
    // True on the update that crosses 300 to go: with a target of 1000, moving from 695 to 705
    // leaves 295, and the checkpoint is shown 295 / len further along the spline.
    if (remainDistance - old > 300.0f && remainDistance - distanceTraveled <= 300.0f) {
        const float r = remainDistance - distanceTraveled;
        const float len = mSpline->length();
        const float f = mSplineFT + (len > 0.0f ? r / len : 0.0f);
        if (showCheckPoint) showCheckPoint(mSpline->positionAt(f), mSpline->orientationAt(f));
    }
}

void PlayerCar::updateStreakTimers(float dt) {
    if (penaltyTime > 0.0f) {
        penaltyTime -= dt;
        if (penaltyTime <= 0.0f) {
            penaltyTime = 0.0f;
            totalPenalty += currentPenalty;
            currentPenalty = 0;
        }
    }
    if (killtime > 0.0f) {
        killtime -= dt;
        if (killtime <= 0.0f) {
            killtime = 0.0f;
            totalKills += currentKills;
            currentKills = 0;
        }
    }
}

void PlayerCar::closeStreaks() {
    // Passing the time left as the step brings that timer to exactly zero and banks its streak.
    // The other timer loses the same time, so the second call has only the remainder to run off.
    if (penaltyTime > 0.0f) updateStreakTimers(penaltyTime);
    if (killtime > 0.0f) updateStreakTimers(killtime);
}

void PlayerCar::resetDistanceTraveled() {
    totalDistanceTraveled += distanceTraveled;
    distanceTraveled = 0.0f;
    remainDistance = defaultTargetDistance;
    if (RaceRun* run = RaceRun::current()) remainDistance = run->getTargetRange();
    ++checkpointCt;
    if (checkPointReached) checkPointReached();
    if (!Utility::straightRoads && mPenaltySound) startRoutine(playCheckpointSound());
}

// Plays the sound three times, one clip length apart. It shares the penalty source, and
// playPenaltySound() puts the pitch back to 1.
eng::Routine PlayerCar::playCheckpointSound() {
    mPenaltySound->loop = false;
    mPenaltySound->pitch = 2.0f;
    mPenaltySound->play();
    const float len = mPenaltySound->clip() ? mPenaltySound->clip()->length() : 0.0f;
    co_await eng::waitForSeconds(len);
    mPenaltySound->play();
    co_await eng::waitForSeconds(len);
    mPenaltySound->play();
}

void PlayerCar::playPenaltySound(bool play, bool loop) {
    if (!mPenaltySound) return;
    mPenaltySound->pitch = 1.0f;
    mPenaltySound->loop = loop;
    if (play)
        mPenaltySound->play();
    else
        mPenaltySound->stop();
}

void PlayerCar::updateCurrentDrift() {
    const float dt = eng::Time::fixedDeltaTime();
    auto bank = [this] {
        totalDrift += static_cast<int>(currentDrift);
        currentDrift = 0.0f;
    };
    if (!mControllable || zeroContact || wspeed < 1.0f || cspeed < 30.0f) {
        bank();
        driftTimer -= dt;
        return;
    }
    const eng::Vec3 F = flat(mTrans->forward());
    const eng::Vec3 V = flat(mBody->velocity());
    const eng::Vec3 W = flat(0.5f * (mFL->transform().forward() + mFR->transform().forward()));
    // Signed angles from the direction of travel to the front wheels and to the nose, the latter
    // doubled. With the wheels along the travel and angle(V, F) at 21, aF and g are both 42 in
    // size; at cspeed 50 that is trunc(10.5) = 10 points before driftCoeff.
    const float aW = signOf(crossY(V, W)) * eng::angle(V, W);
    const float aF = signOf(crossY(V, F)) * eng::angle(V, F) * 2.0f;
    const float g = std::fabs(aW - aF);
    if (std::fabs(aW) + 4.0f < std::fabs(aF) && g > 15.0f) {
        currentDrift += std::trunc(g * cspeed * cspeed * 0.0001f) * driftCoeff;
        driftTimer = 1.0f;
        return;
    }
    // A drift may lapse for up to a second and carry on in the same streak before it is banked.
    if (driftTimer > 0.0f)
        driftTimer -= dt;
    else
        bank();
}

void PlayerCar::updateCurrentFly() {
    if (mControllable && zeroContact && cspeed >= 30.0f) {
        flyTimer = 1.0f;
        currentFly += lastDistance;
    } else {
        // Banked in whole units: 12.7 adds 12. With nothing collected this adds 0, so it can run
        // on every grounded step.
        totalFly += static_cast<int>(currentFly);
        currentFly = 0.0f;
        flyTimer -= eng::Time::fixedDeltaTime();
    }
}

}  // namespace game
