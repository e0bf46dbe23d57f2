#include "game/vehicles/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/spline/spline_group.h"
#include "game/vehicles/player_car.h"
#include "game/world/traffic_pool.h"

namespace game {

bool Autopilot::sEnabled = false;
float Autopilot::sLaneOffset = std::numeric_limits<float>::quiet_NaN();
float Autopilot::sCruise = 110.0f;
bool Autopilot::sCaptured = false;
float Autopilot::sHeldOffset = 0.0f;
float Autopilot::sStuckTime = 0.0f;
float Autopilot::sBackTime = 0.0f;
float Autopilot::sBackSteer = 0.0f;
float Autopilot::sLaneChangeWait = 0.0f;

void Autopilot::SetEnabled(bool on) {
    if (sEnabled && !on) {
        PlayerCar::iup = PlayerCar::idown = false;
        PlayerCar::isteer = 0.0f;
    }
    if (on && !sEnabled) {
        sCaptured = false;
        sStuckTime = sBackTime = sLaneChangeWait = 0.0f;
    }
    sEnabled = on;
}

namespace {

// Where the last step found the car on the road (any value is safe).
eng::SplineGroup::NearestHint gRoadHint;

// Right of a road tangent on the ground (x right, z forward).
inline eng::Vec3 rightOf(const eng::Vec3& t) {
    eng::Vec3 r(t.z, 0.0f, -t.x);
    const float len = glm::length(r);
    return len > 1e-6f ? r / len : eng::Vec3(1.0f, 0.0f, 0.0f);
}

// Distance from the car's nose to the nearest other vehicle in a corridor
// `width` wide, `sideways` metres to the right of the car, from `back` metres
// behind the nose to `reach` ahead (a large value when the corridor is clear).
float clearAhead(const PlayerCar& car, float sideways, float back, float reach, float width) {
    const std::vector<BaseVehicle*>* all = TrafficPool::vehicles;
    if (!all) return 1e9f;
    const eng::Transform& t = *car.mTrans;
    const eng::Quat inv = glm::conjugate(t.rotation());
    const eng::Vec3 pos = t.position();
    const float nose = car.mHalfExtents.z;
    float nearest = 1e9f;
    for (const BaseVehicle* v : *all) {
        if (!v || v == &car || !v->mTrans) continue;
        const eng::Vec3 d = v->mTrans->position() - pos;
        if (glm::dot(d, d) > (reach + 20.0f) * (reach + 20.0f))
            continue;  // parked ones are 50 m up
        const eng::Vec3 local = inv * d;
        if (std::fabs(local.y) > 3.0f) continue;
        if (std::fabs(local.x - sideways) > width * 0.5f + v->mHalfExtents.x) continue;
        const float gap = local.z - nose - v->mHalfExtents.z;
        if (gap < -back || gap > reach) continue;
        nearest = std::min(nearest, std::max(0.0f, gap));
    }
    return nearest;
}

}  // namespace

void Autopilot::step(const PlayerCar& car, DriveInput& in) {
    eng::SplineGroup* road = car.getSpline();
    if (!road) {
        if (eng::SceneObject* track = eng::SceneObject::find("Track"))
            road = track->getComponent<eng::SplineGroup>();
    }
    const float len = road ? road->length() : 0.0f;
    if (!car.mTrans || !(len > 1.0f)) {
        in.up = in.down = false;
        in.steer = 0.0f;
        return;
    }
    const eng::Vec3 pos = car.getPosition();
    const float speed = car.cspeed;  // km/h
    const float dt = eng::Time::fixedDeltaTime();
    const float f = road->nearestFraction(pos, gRoadHint);
    if (!sCaptured) {
        const eng::Vec3 off = pos - road->positionAt(f);
        sHeldOffset = std::clamp(glm::dot(off, rightOf(road->tangentAt(f))), -12.0f, 12.0f);
        sCaptured = true;
    }
    // Traffic: a car in the lane ahead means a free neighbouring lane of the car's
    // direction, or easing off behind it. Seen through the physics, acted on through
    // the inputs like a driver would.
    float gap = 1e9f;
    const float look = 10.0f + std::max(speed, 0.0f) / 3.6f * 1.6f;
    if (std::isnan(sLaneOffset) && car.mTrans && car.mBody) {
        if (sLaneChangeWait > 0.0f) sLaneChangeWait -= dt;
        const eng::Vec3 off = pos - road->positionAt(f);
        const float now = glm::dot(off, rightOf(road->tangentAt(f)));
        gap = clearAhead(car, sHeldOffset - now, 2.0f, look, 2.6f);
        const std::vector<float>& lanes =
            TrafficPool::doubleWay ? RoadLanes::roadLeftOffsets : RoadLanes::roadOffsets;
        if (gap < look && sLaneChangeWait <= 0.0f) {
            float best = sHeldOffset, bestGap = gap;
            for (float l : lanes) {
                if (std::fabs(std::fabs(l - sHeldOffset) - RoadLanes::laneW) > 0.5f)
                    continue;  // next lanes only
                const float g = clearAhead(car, l - now, 8.0f, look + 8.0f, 2.8f);
                if (g > bestGap + 8.0f) best = l, bestGap = g;
            }
            if (best != sHeldOffset) {
                sHeldOffset = best;
                sLaneChangeWait = 1.5f;
                gap = 1e9f;
            }
        }
    }
    const float lane = std::isnan(sLaneOffset) ? sHeldOffset : sLaneOffset;

    // Aim at a point ahead on the lane; further ahead when faster.
    const float ahead = std::clamp(6.0f + std::max(speed, 0.0f) / 3.6f * 0.7f, 6.0f, 40.0f);
    const float fa = f + ahead / len;
    const eng::Vec3 target = road->positionAt(fa) + rightOf(road->tangentAt(fa)) * lane;
    const eng::Vec3 local = car.mTrans->inverseTransformDirection(target - pos);
    const float wantAngle = std::atan2(local.x, local.z) * 57.29578f;
    const float lim = (std::max(0.0f, (1.0f - speed / 200.0f) * 0.9f) + 0.1f) * car.msteer;
    in.steer = lim > 0.0f ? std::clamp(wantAngle / lim, -1.0f, 1.0f) : 0.0f;

    // Slow down for the bend ahead: the turn of the road over the next stretch.
    const float far = std::clamp(20.0f + std::max(speed, 0.0f) / 3.6f * 2.0f, 20.0f, 90.0f);
    const float bend = eng::angle(road->tangentAt(f), road->tangentAt(f + far / len));
    float wanted = sCruise * std::clamp(1.0f - bend / 120.0f, 0.45f, 1.0f);
    wanted =
        std::min(wanted, sCruise * std::clamp(1.0f - std::fabs(wantAngle) / 60.0f, 0.35f, 1.0f));
    // Held up: slower the closer the car ahead, down to a stop a few metres behind it.
    if (gap < look)
        wanted = std::min(wanted, sCruise * std::clamp((gap - 4.0f) / look, 0.0f, 1.0f));

    // Pressed against something: back out for a moment with the wheels turned the other way.
    if (sBackTime > 0.0f) {
        sBackTime -= dt;
        in.up = false;
        in.down = true;
        in.steer = sBackSteer;
        return;
    }
    sStuckTime = (car.isControllable() && std::fabs(speed) < 3.0f) ? sStuckTime + dt : 0.0f;
    if (sStuckTime > 2.5f) {
        sStuckTime = 0.0f;
        sBackTime = 1.5f;
        sBackSteer = -in.steer;
    }

    in.up = speed < wanted;
    // Brake only while rolling forward: the brake key reverses a standing car.
    in.down = speed > wanted + 10.0f && speed > 5.0f;
}

}  // namespace game
