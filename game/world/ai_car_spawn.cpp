// Parking a traffic car out of play and putting it back on the road near the
// player's car, paced by the pool's shared cool-down.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_group.h"
#include "game/common/utility.h"
#include "game/world/ai_car.h"
#include "game/world/player_car_view.h"
#include "game/world/traffic_pool.h"

namespace game {

namespace {
// Filled by the overlap query; kept so that a spawn attempt allocates nothing.
// Reserved before any race: the first spawn check should not grow it.
std::vector<eng::Collider*> gNearby = [] {
    std::vector<eng::Collider*> v;
    v.reserve(64);
    return v;
}();
}  // namespace

// Gives seconds between 0.025 and 1, shorter for a fast player or a thinly filled road. With 20
// cars, 100 km/h and 10 in play, m is 1, doubled because 10 is below 13.2, and the result is 0.5 x
// 1.24 / 2 = 0.31. From 53 cars on the numerator is negative and the lower clamp applies.
float AICar::coolDown(int aiCount, float playerSpeed, int activeCount) {
    float m = std::max(0.5f, 0.01f * playerSpeed);
    if (static_cast<float>(activeCount) < 0.66f * static_cast<float>(aiCount)) m *= 2.0f;
    return 0.5f * std::clamp((2.0f - 0.02f * 1.9f * static_cast<float>(aiCount)) / m, 0.05f, 2.0f);
}

void AICar::checkOutOffWorld() {
    const float y = mTrans->position().y;
    if (y < killY || y >= carDeadPos.y) hitLimit(true);
}

void AICar::hitLimit(bool back) {
    if (!mBody) return;
    // For a parked car the same call means a try at returning to the road, and it leaves before
    // the busted count.
    if (!isActive()) {
        reset();
        return;
    }
    freeze();
    if (back && mPlayerCar) mPlayerCar->addBustedCar();
}

void AICar::freeze() {
    if (mBody) {
        if (!mBody->isKinematic()) {
            // Motion is cleared while the body is still dynamic, so none is carried into the next
            // spell in play.
            mBody->setVelocity(eng::Vec3(0.0f));
            mBody->setAngularVelocity(eng::Vec3(0.0f));
        }
        mBody->setIsKinematic(true);
    }
    for (eng::WheelCollider* w : {mFL, mFR, mRL, mRR})
        if (w) {
            w->setMotorTorque(0.0f);
            w->setBrakeTorque(0.0f);
            w->setEnabled(false);
        }
    for (eng::MeshRenderer* r : mRenderers) r->setEnabled(false);
    if (mSensor) mSensor->setEnabled(false);
    mTrans->setPosition(carDeadPos);
    if (mEngineSnd) mEngineSnd->stop();
    setLightsActive(false);
    // Counts off without checking, so apart from the first-frame call this may only follow an
    // enterPlay(). oppositeWay must not change in between, or oppositeCount drifts.
    --TrafficPool::activeCount;
    if (oppositeWay) --TrafficPool::oppositeCount;
}

bool AICar::checkPlacementCollision(const eng::Vec3& position) const {
    return eng::Physics::overlapSphere(position, 15.0f, gNearby, static_cast<unsigned>(carzMask),
                                       false) > 0;
}

void AICar::enterPlay(const eng::Vec3& position, const eng::Quat& orientation, float speedRatio) {
    if (!mBody) return;
    for (eng::MeshRenderer* r : mRenderers) r->setEnabled(true);
    mBody->setIsKinematic(false);
    setLightsActive(true);
    for (eng::WheelCollider* w : {mFL, mFR, mRL, mRR})
        if (w) {
            w->setSteerAngle(0.0f);
            w->setEnabled(true);
        }
    if (mSensor) mSensor->setEnabled(true);

    // Keeping only w and y and normalising drops pitch and roll. If both are near zero there is no
    // yaw to keep, and the car faces along +z.
    eng::Quat heading(orientation.w, 0.0f, orientation.y, 0.0f);
    const float hl = glm::length(heading);
    heading = hl > 1e-6f ? heading / hl : eng::Quat(1.0f, 0.0f, 0.0f, 0.0f);
    mTrans->setPositionAndRotation(position, heading);

    cspeed = speedRatio * targetSpeed;
    // 0.278 turns km/h into m/s: half of a 90 km/h target starts the car at about 12.5 m/s. The
    // body must already be dynamic here.
    mBody->setVelocity(heading * eng::Vec3(0.0f, 0.0f, speedRatio * targetSpeed * 0.278f));
    mBody->setAngularVelocity(eng::Vec3(0.0f));

    csteer = tsteer = stuckTime = 0.0f;
    // A car parked while backing out would come back reversing.
    forward = true;
    flipTime = brakeTime = 0.0f;
    if (mEngineSnd) mEngineSnd->play();

    ++TrafficPool::activeCount;
    if (oppositeWay) ++TrafficPool::oppositeCount;
}

void AICar::reset() {
    // The early returns below leave resetTime untouched, so a failed attempt costs no cool-down
    // and the next step can try again.
    if (TrafficPool::resetTime > 0.0f || !resetOk) return;
    if (!mPlayerCar || !mSpline || !mBody) return;

    const std::vector<float>* lanes = &RoadLanes::roadOffsets;
    if (TrafficPool::doubleWay) {
        const int r = eng::Random::range(0, 100);
        // Below half the cars in play, the oncoming side is forced; otherwise it has a 49 percent
        // chance. Changing the direction is fine here because a parked car is in neither counter.
        oppositeWay = r > 50 || TrafficPool::oppositeCount < TrafficPool::activeCount / 2;
        lanes = oppositeWay ? &RoadLanes::roadRightOffsets : &RoadLanes::roadLeftOffsets;
    }
    if (lanes->empty()) return;
    lineDistance =
        (*lanes)[static_cast<size_t>(eng::Random::range(0, static_cast<int>(lanes->size())))];

    const float L = mSpline->length();
    if (L <= 0.0f) return;
    const float F = mPlayerCar->getFT();
    float f;
    // Oncoming cars start 175 to 350 m ahead. Cars slower than the player start ahead to be caught
    // up with, faster ones 50 to 75 m behind to overtake.
    if (oppositeWay)
        f = F + eng::Random::range(175.0f, 350.0f) / L;
    else if (targetSpeed < mPlayerCar->getSpeed())
        f = F + eng::Random::range(150.0f, 325.0f) / L;
    else
        f = F - eng::Random::range(50.0f, 75.0f) / L;

    eng::Vec3 p = mSpline->positionAt(f);
    // Only stretches within 0.1 of height zero are used for spawning.
    if (std::fabs(p.y) > 0.1f) return;
    const eng::Vec3 t = mSpline->tangentAt(f);
    p += lineDistance * (Utility::q90cw * t);
    if (checkPlacementCollision(p)) return;
    eng::Quat o = mSpline->orientationAt(f);
    if (oppositeWay) o = glm::angleAxis(eng::kPi, eng::Vec3(0.0f, 1.0f, 0.0f)) * o;
    // Varies the cruising speed by a tenth, 81 to 99 for a target of 90; targetSpeed itself stays
    // fixed, so the variation never builds up.
    ctargetSpeed = targetSpeed * eng::Random::range(0.9f, 1.1f);
    const float along = std::fabs(glm::dot(t, eng::Vec3(0.0f, 0.0f, 1.0f)));
    // Where the road runs nearly along or across the z axis the start speed is random; on a slant,
    // such as 45 degrees with 0.71, it is always half.
    const float k = (along < 0.1f || along > 0.9f) ? eng::Random::range(0.5f, 1.0f) : 0.5f;
    enterPlay(p + eng::Vec3(0.0f, 0.15f, 0.0f), o, k);

    const float speed = mPlayerCar->getSpeed();
    // Worked out after enterPlay(), so activeCount already includes this car.
    TrafficPool::resetTime = coolDown(TrafficPool::aiCount, speed, TrafficPool::activeCount);
}

}  // namespace game
