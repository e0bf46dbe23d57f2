// PlayerCar contacts and recovery: hits, falling off the world, flips, the
// signal timer with its ghost phase, and the lamps.
#include <cmath>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/spline/spline_group.h"
#include "game/common/utility.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/race_run.h"
#include "game/vehicles/universal_wheel.h"
#include "game/world/entity_manager.h"

namespace game {

std::shared_ptr<eng::PhysicsMaterial> PlayerCar::roadSurface;

namespace {

eng::Collider* collisionColliderOf(const eng::SceneObject* model) {
    eng::SceneObject* o = model ? Utility::FindChild(model, "collision") : nullptr;
    return o ? o->getComponent<eng::Collider>() : nullptr;
}

}  // namespace

bool PlayerCar::isRoadSurface(const eng::Collider* c) {
    return c && roadSurface && c->sharedMaterial() == roadSurface;
}

void PlayerCar::ensureHitSound() {
    if (mHitSound) return;
    mHitSound = addPositionalSound(0.0f, 1.0f);
    if (mHitClip1) mHitSound->setClip(mHitClip1);
}

void PlayerCar::onCollisionEnter(const eng::Collision& c) {
    const bool road = isRoadSurface(c.collider);
    if (road) flipTime = 0.0f;
    const float m = glm::length(c.relativeVelocity);
    if (m <= 1.0f) return;  // a gentle touch costs nothing and makes no sound
    if (mHitSound) {
        if (!mHitSound->isPlaying()) {
            auto& clip = eng::Random::range(0, 10) > 4 ? mHitClip2 : mHitClip1;
            if (clip) mHitSound->setClip(clip);
            mHitSound->volume = m * 0.01f;
            mHitSound->pitch = eng::Random::range(0.75f, 1.25f);
            if (mHitSound->clip()) mHitSound->play();
        }
        if (mBurst) {
            const eng::Vec3 at = c.contactCount > 0 ? c.contacts[0].point : getPosition();
            const eng::Vec3 v = mBody ? mBody->velocity() : eng::Vec3(0.0f);
            mBurst->transform().setPosition(at + eng::Time::deltaTime() * v);
            // A fresh burst for every hit, also while the last one's sparks still fly.
            mBurst->stop();
            mBurst->play();
        }
    }
    if (!road) addPenalty();
}

void PlayerCar::onCollisionStay(const eng::Collision& c) {
    if (isRoadSurface(c.collider)) flipTime += eng::Time::fixedDeltaTime();
}

void PlayerCar::startGhost() {
    mSignalTime = 33.0f;
    // Off at once, so the next physics step does not push the car out of
    // traffic it was put into; the phase's frames keep it off. A car without
    // lamps has no ghost phase.
    if (mRLL) setCollision(false);
}

void PlayerCar::hitLastRoad() {
    if (!mSpline || !mTrans) return;
    const float t = mSpline->nearestFraction(getPosition());
    const float len = mSpline->length();
    const eng::Vec3 p = mSpline->positionAt(len > 0.0f ? t + 10.0f / len : t);
    eng::Vec3 dir = mRoadDir;
    dir.y = 0.0f;
    if (glm::length(dir) < 1e-4f) dir = mSpline->tangentAt(t);
    mTrans->setPositionAndRotation(p, eng::lookRotation(glm::normalize(dir), eng::vec3::up));
    if (mBody) {
        mBody->setVelocity(eng::Vec3(0.0f));
        mBody->setAngularVelocity(eng::Vec3(0.0f));
    }
    eng::Physics::syncTransforms();
    startGhost();
    cspeed = csteer = tspeed = flipTime = 0.0f;
    currentFly = 0.0f;  // the fall (or the jump that went off the road) is not air time
    curGear = 1;
    curRpm = minRpm;
    eng::Log::info("[vehicles] car put back on the road");
}

void PlayerCar::setRideOnCars(bool enable) {
    for (int i = 0; i < 4; ++i)
        if (UniversalWheel* w = wheel(i)) w->setRideOnCars(enable);
}

void PlayerCar::checkOutOffWorld() {
    if (getPosition().y >= killY) return;
    eng::Log::info("[vehicles] car fell off the world");
    hitLastRoad();
}

void PlayerCar::checkFlipped() {
    if (flipTime <= 2.0f) return;
    eng::Log::info("[vehicles] car turned upright");
    if (mSpline && mTrans) mTrans->setRotation(mSpline->orientationAt(mSplineFT));
    if (mBody) {
        mBody->setVelocity(eng::Vec3(0.0f));
        mBody->setAngularVelocity(eng::Vec3(0.0f));
    }
    eng::Physics::syncTransforms();
    startGhost();
    flipTime = 0.0f;
}

bool PlayerCar::isInversed() const {
    return glm::dot(getRotation() * eng::vec3::forward, mRoadDir) < -0.25f;
}

bool PlayerCar::checkPlacementCollision() {
    // Centred on the collision box, not the car's pivot (which sits at the wheels'
    // contact height, under the box).
    if (!mCollisionCollider) mCollisionCollider = collisionColliderOf(mModel);
    const eng::Vec3 centre =
        mCollisionCollider ? mCollisionCollider->transform().position() : getPosition();
    static std::vector<eng::Collider*> hits;
    eng::Physics::overlapBox(centre, mHalfExtents, getRotation(), hits,
                             static_cast<unsigned>(carzMask));
    // Our own colliders on the car layer do not count.
    int others = 0;
    for (eng::Collider* c : hits)
        if (c->attachedRigidBody() != mBody || !mBody) ++others;
    return others > 0;
}

void PlayerCar::setCollision(bool enable) {
    if (!mCollisionCollider) mCollisionCollider = collisionColliderOf(mModel);
    RaceRun* run = RaceRun::current();
    EntityManager* em = run ? run->getEntityManager() : nullptr;
    if (!em) return;
    for (int i = 1; i < em->getTotalVehicles(); ++i) {
        BaseVehicle* v = em->getVehicle(i);
        if (!v) continue;
        v->setRideOnCars(enable);
        if (!mCollisionCollider) continue;
        if (eng::Collider* other = collisionColliderOf(v->getModel()))
            eng::Physics::ignoreCollision(*mCollisionCollider, *other, !enable);
    }
}

void PlayerCar::setGhostVisible(bool visible) {
    if (mGhostRenderers.empty() && mModel)
        mModel->getComponentsInChildren<eng::MeshRenderer>(mGhostRenderers, true);
    for (eng::MeshRenderer* r : mGhostRenderers) r->setEnabled(visible);
    for (eng::LampFlare* l : {mFLL, mFRL, mRLL, mRRL})
        if (l) l->setEnabled(visible);
}

int PlayerCar::stepSignals(float dt) {
    if (mSignalTime <= 0.0f) return 0;
    const float old = mSignalTime;
    mSignalTime -= dt;
    const float t = mSignalTime;
    if (old > 30.0f) {
        // Ghost: blink at 4 Hz, shown in the frame the timer reaches 30; stay a
        // ghost while another car overlaps.
        setGhostVisible(std::fmod(t, 0.25f) > 0.125f || t <= 30.0f);
        if (t <= 30.0f && checkPlacementCollision()) mSignalTime = 31.0f;
        setCollision(mSignalTime <= 30.0f);
        if (mSignalTime <= 30.0f) mSignalTime = 22.0f;
        return 0;
    }
    if ((old > 20.0f && t <= 20.0f) || (old > 10.0f && t <= 10.0f)) {
        mSignalTime = 0.0f;  // a hazard or right-signal period ends
        return 0;
    }
    if (std::fmod(t, 1.0f) <= 0.5f) return 0;  // 1 Hz blinking
    return t > 20.0f ? 3 : t > 10.0f ? 2 : t < 10.0f ? 1 : 0;
}

void PlayerCar::updateLights() { updateLights(eng::Time::deltaTime()); }

void PlayerCar::updateLights(float dt) {
    if (!mRLL) return;  // a model without lamps has no signals and no ghost phase
    const int signals = stepSignals(dt);
    const bool braking = mFL && mFL->axisBrake > 0.0f;
    showLight(signals, 1, rearGear ? 3 : braking ? 2 : 1);
}

}  // namespace game
