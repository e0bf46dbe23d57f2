#include "game/vehicles/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/spline/spline_group.h"
#include "game/vehicles/player_car.h"

namespace game {

bool Autopilot::sEnabled = false;
float Autopilot::sLaneOffset = std::numeric_limits<float>::quiet_NaN();
float Autopilot::sCruise = 110.0f;
bool Autopilot::sCaptured = false;
float Autopilot::sHeldOffset = 0.0f;
float Autopilot::sStuckTime = 0.0f;
float Autopilot::sBackTime = 0.0f;
float Autopilot::sBackSteer = 0.0f;

void Autopilot::SetEnabled(bool on) {
    if (sEnabled && !on) {
        PlayerCar::iup = PlayerCar::idown = false;
        PlayerCar::isteer = 0.0f;
    }
    if (on && !sEnabled) {
        sCaptured = false;
        sStuckTime = sBackTime = 0.0f;
    }
    sEnabled = on;
}

namespace {

// Right of a road tangent on the ground (x right, z forward).
inline eng::Vec3 rightOf(const eng::Vec3& t) {
    eng::Vec3 r(t.z, 0.0f, -t.x);
    const float len = glm::length(r);
    return len > 1e-6f ? r / len : eng::Vec3(1.0f, 0.0f, 0.0f);
}

}  // namespace

void Autopilot::step(const PlayerCar& car) {
    eng::SplineGroup* road = car.getSpline();
    if (!road) {
        if (eng::SceneObject* track = eng::SceneObject::find("Track")) road = track->getComponent<eng::SplineGroup>();
    }
    const float len = road ? road->length() : 0.0f;
    if (!car.mTrans || !(len > 1.0f)) {
        PlayerCar::iup = PlayerCar::idown = false;
        PlayerCar::isteer = 0.0f;
        return;
    }
    const eng::Vec3 pos = car.getPosition();
    const float speed = car.cspeed;  // km/h
    const float dt = eng::Time::fixedDeltaTime();
    const float f = road->nearestFraction(pos);
    if (!sCaptured) {
        const eng::Vec3 off = pos - road->positionAt(f);
        sHeldOffset = std::clamp(glm::dot(off, rightOf(road->tangentAt(f))), -12.0f, 12.0f);
        sCaptured = true;
    }
    const float lane = std::isnan(sLaneOffset) ? sHeldOffset : sLaneOffset;

    // Aim at a point ahead on the lane; further ahead when faster.
    const float ahead = std::clamp(6.0f + std::max(speed, 0.0f) / 3.6f * 0.7f, 6.0f, 40.0f);
    const float fa = f + ahead / len;
    const eng::Vec3 target = road->positionAt(fa) + rightOf(road->tangentAt(fa)) * lane;
    const eng::Vec3 local = car.mTrans->inverseTransformDirection(target - pos);
    const float wantAngle = std::atan2(local.x, local.z) * 57.29578f;
    const float lim = (std::max(0.0f, (1.0f - speed / 200.0f) * 0.9f) + 0.1f) * car.msteer;
    PlayerCar::isteer = lim > 0.0f ? std::clamp(wantAngle / lim, -1.0f, 1.0f) : 0.0f;

    // Slow down for the bend ahead: the turn of the road over the next stretch.
    const float far = std::clamp(20.0f + std::max(speed, 0.0f) / 3.6f * 2.0f, 20.0f, 90.0f);
    const float bend = eng::angle(road->tangentAt(f), road->tangentAt(f + far / len));
    float wanted = sCruise * std::clamp(1.0f - bend / 120.0f, 0.45f, 1.0f);
    wanted = std::min(wanted, sCruise * std::clamp(1.0f - std::fabs(wantAngle) / 60.0f, 0.35f, 1.0f));

    // Pressed against something: back out for a moment with the wheels turned the other way.
    if (sBackTime > 0.0f) {
        sBackTime -= dt;
        PlayerCar::iup = false;
        PlayerCar::idown = true;
        PlayerCar::isteer = sBackSteer;
        return;
    }
    sStuckTime = (car.isControllable() && std::fabs(speed) < 3.0f) ? sStuckTime + dt : 0.0f;
    if (sStuckTime > 2.5f) {
        sStuckTime = 0.0f;
        sBackTime = 1.5f;
        sBackSteer = -PlayerCar::isteer;
    }

    PlayerCar::iup = speed < wanted;
    // Brake only while rolling forward: the brake key reverses a standing car.
    PlayerCar::idown = speed > wanted + 10.0f && speed > 5.0f;
}

}  // namespace game
