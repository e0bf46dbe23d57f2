// PlayerCar driving model: air forces, engine and brakes, gearbox, steering,
// anti-spin and the developer autopilot.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/spline/spline_group.h"
#include "game/common/player_data.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/universal_wheel.h"

namespace game {

namespace {

// Revs, speed and gear pass between the step methods through the car's fields. The engine step
// derives cspeed, curRpm and tspeed from wheels and body; the gearbox then picks curGear from
// cspeed, and steering narrows its lock with it. Results leave as axis torque and brake, front
// wheel yaw, and forces or torques on mBody. Apart from debugForward, nothing here checks the body
// or wheel pointers, so they must be set before stepping, and mStepInput must already hold this
// step's input.
inline float signOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }
// y of a × b in the left-handed frame.
inline float crossY(const eng::Vec3& a, const eng::Vec3& b) { return a.z * b.x - a.x * b.z; }

}  // namespace

void PlayerCar::updateWindForces() {
    const eng::Vec3 v = mBody->velocity();
    const float s = glm::length(v);
    // At rest there is no direction to push against, and v / s would divide by zero.
    if (s <= 0.0f) return;
    // Half the air density times speed squared: at 20 m/s q is 245, giving 612.5 of drag with the
    // default coefficient and 122.5 of down force.
    const float q = 0.6125f * s * s;
    mBody->addForce(-(v / s) * (mDragCoefficient * q));
    mBody->addForceAtPosition(eng::Vec3(0.0f, -1.0f, 0.0f) * (q * mDownForceCoefficient),
                              mTrans->position());
}

void PlayerCar::updateStates() {
    slipFL = std::max(std::fabs(mFL->ForwardSlip()), std::fabs(mFL->SidewaySlip()));
    slipFR = std::max(std::fabs(mFR->ForwardSlip()), std::fabs(mFR->SidewaySlip()));
    slipRL = std::max(std::fabs(mRL->ForwardSlip()), std::fabs(mRL->SidewaySlip()));
    slipRR = std::max(std::fabs(mRR->ForwardSlip()), std::fabs(mRR->SidewaySlip()));
}

// The mean is signed, so wheels rolling backwards give a negative value, which the brake and
// reverse choice relies on.
float PlayerCar::driveWheelRpm() const {
    switch (driveType) {
        case DT_4WD:
            return (mFL->RPM() + mFR->RPM() + mRL->RPM() + mRR->RPM()) * 0.25f;
        case DT_FWD:
            return (mFL->RPM() + mFR->RPM()) * 0.5f;
        case DT_RWD:
            return (mRL->RPM() + mRR->RPM()) * 0.5f;
        default:
            return 0.0f;
    }
}

void PlayerCar::updateEngineAndBrakes() {
    const float dt = eng::Time::fixedDeltaTime();
    const float a = driveWheelRpm();
    wspeed = a * wheelRPMToKMH;
    cspeed = mTrans->inverseTransformDirection(mBody->velocity()).z * 3.6f;

    const bool throttle = mStepInput.throttle();
    const bool brakeReq = mStepInput.brake();
    gasOn = throttle && mControllable;
    limiter = false;

    const float ratio = gearRatios[0] * gearRatios[static_cast<size_t>(curGear)];
    const float old = curRpm;
    // wheelRPMToKMH cancels out, leaving wheel rpm times gearing, but it must be non-zero here.
    float rpm = std::fabs(ratio * wspeed / wheelRPMToKMH);
    // With the default limits, anything under 800 becomes 1000 and anything over 6600 becomes
    // 6400.
    if (rpm < minRpm - 100.0f) {
        rpm = minRpm + 100.0f;
    } else if (rpm > maxRpm + 100.0f) {
        rpm = maxRpm - 100.0f;
        limiter = true;
    }
    if (gasOn)
        rpm += rpmSpeed * dt;
    else if (zeroContact)
        rpm = old - rpmSpeed * dt;
    curRpm = old + (rpm - old) * std::clamp(rpmAcc * dt, 0.0f, 1.0f);
    // The road speed matching curRpm in this gear; drive torque stops once cspeed exceeds it, so
    // the rev ceiling also caps speed.
    tspeed = curRpm / ratio * wheelRPMToKMH;

    ctork = 0.0f;
    float brake = 0.0f;
    if (gasOn && cspeed <= tspeed) {
        ctork = ratio * maxTork;
    } else if (a > 1.0f && brakeReq && mControllable) {
        brake = brakeTork;
    } else if (brakeReq && mControllable && cspeed > -50.0f) {
        ctork = -10.0f * maxTork;  // reverse drive
    }

    // Rolling backwards with no torque keeps the previous rearGear, so the reverse lamp does not
    // flicker while coasting.
    if (wspeed >= 0.0f) {
        rearGear = false;
    } else if (ctork > 0.0f) {
        rearGear = false;
    } else if (ctork != 0.0f) {
        rearGear = true;
    }

    if (driveType != DT_RWD) mFL->axisTorque = mFR->axisTorque = ctork;
    if (driveType != DT_FWD) mRL->axisTorque = mRR->axisTorque = ctork;
    mFL->axisBrake = mFR->axisBrake = mRL->axisBrake = mRR->axisBrake = brake;
    mBody->setDrag(ctork == 0.0f ? 0.1f : 0.0f);
}

void PlayerCar::updateAutoTransmission() {
    const float ratio = gearRatios[0] * gearRatios[static_cast<size_t>(curGear)];
    // By default first gear shifts up at about 379 wheel rpm and second drops back at about 378,
    // so the gap that prevents hunting is narrow.
    const float up = curGear < maxGear ? wheelRPMToKMH * (maxRpm * 0.9f / ratio) : 1000.0f;
    const float down = curGear >= 1 ? wheelRPMToKMH * (maxRpm * 0.5f / ratio) : 0.0f;
    if (cspeed > up)
        curGear = std::min(curGear + 1, maxGear);
    else if (cspeed < down)
        curGear = std::max(curGear - 1, 1);
}

void PlayerCar::updateSteering() {
    const float dt = eng::Time::fixedDeltaTime();
    // With msteer at 30 the lock is 30 at rest, 16.5 at 100 km/h and 3 from 200 km/h on.
    const float lim = (std::max(0.0f, (1.0f - cspeed / 200.0f) * 0.9f) + 0.1f) * msteer;
    const bool left = mStepInput.steerLeft();
    const bool right = mStepInput.steerRight();
    if ((!mFL->HasContact() && !mFR->HasContact()) || !mControllable) {
        csteer = lim * mStepInput.steer;
    } else if (left || right) {
        const float rate = lim == 0.0f ? 8.0f : 2.0f;
        const float t = std::clamp(rate * dt * PlayerData::get().getSensivity(false), 0.0f, 1.0f);
        const float target = left ? -lim : lim;
        csteer += (target - csteer) * t;
    } else {
        csteer = lim * mStepInput.steer;
    }

    if (steeringAssist > 0.0f && csteer == 0.0f) {
        const eng::Vec3 fwd = mTrans->forward();
        const eng::Vec3 v = mBody->velocity();
        // This also guarantees a non-zero velocity for normalize.
        if (glm::dot(fwd, v) > 1.0f) {
            const float beta = signOf(crossY(fwd, glm::normalize(v))) * eng::angle(fwd, v);
            // Steers towards the direction of travel, past a dead zone of 1: a beta of 6 gives 2.
            csteer = std::fabs(beta) < 1.0f ? 0.0f : (std::fabs(beta) - 1.0f) * signOf(beta) * 0.4f;
        }
    }
    // Comes after the assist so that it cannot steer an uncontrolled car either.
    if (!mControllable) csteer = 0.0f;
    mFL->transform().setLocalEulerAngles(eng::Vec3(0.0f, csteer, 0.0f));
    mFR->transform().setLocalEulerAngles(eng::Vec3(0.0f, csteer, 0.0f));
}

void PlayerCar::updateAntiSpin() {
    const eng::Vec3 F = mTrans->forward();
    const eng::Vec3 v = mBody->velocity();
    if (glm::dot(F, v) < 5.0f) return;
    const eng::Vec3 w = 0.5f * (mFL->transform().forward() + mFR->transform().forward());
    // Positive when the body points right of the front wheels; the first torque turns it back
    // towards them, the second damps yaw rate.
    const float alpha = signOf(crossY(w, F)) * eng::angle(w, F);
    const float k = std::max(1.0f, glm::length(v) * 0.05f);
    const eng::Vec3 up = mTrans->up();
    mBody->addTorque(up * (-0.5f * alpha * k * 10.0f * underSteerRecoverPower));
    mBody->addTorque(up * (-20.0f * k * overSteerRecoverPower * mBody->angularVelocity().y));
}

void PlayerCar::debugForward(float force, float maxSpeed) {
    if (!mSpline || !mBody) return;
    const eng::Vec3 d =
        mSpline->positionAt(mSplineFT + 0.01f) + eng::Vec3(0.0f, 1.0f, 0.0f) - mTrans->position();
    const float m = maxSpeed * 0.277778f;
    eng::Vec3 wanted = d * m;
    // Beyond one metre from the target the wanted speed is simply the cap.
    if (glm::length(wanted) > m) wanted = glm::normalize(wanted) * m;
    eng::Vec3 f = (wanted - mBody->velocity()) * force;
    const float lim = 10.0f * force;
    if (glm::length(f) > lim) f = glm::normalize(f) * lim;
    mBody->addForce(f);
    mTrans->setRotation(eng::lookRotation(mSpline->tangentAt(mSplineFT + 0.05f)));
    // Renewed on each call, this holds the signal timer above 30, so a car with lamps stays in its
    // ghost phase.
    mSignalTime = 32.0f;
}

}  // namespace game
