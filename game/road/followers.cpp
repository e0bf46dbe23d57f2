#include "game/road/followers.h"

#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/renderer.h"
#include "engine/spline/spline_group.h"
#include "game/common/utility.h"
#include "game/road/path_generator.h"
#include "game/vehicles/player_car.h"
#include "game/world/ai_car.h"
#include "game/world/traffic_pool.h"

namespace game {

void OriginFixer::read(const eng::Json& f) { eng::json::read(f, "threshold", threshold); }

void OriginFixer::lateUpdate() {
    if (!vehicle) return;
    eng::Vec3 p = vehicle->position();
    p.y = 0.0f;
    if (!(eng::sqrMagnitude(p) > threshold)) return;
    eng::Log::info("world origin fixed at " + Utility::formatTime(eng::Time::timeSinceLevelLoad()));
    shiftWorld(p);
}

void OriginFixer::shiftWorld(const eng::Vec3& p) {
    for (auto& o : eng::World::get().objects()) {
        eng::Transform& t = o->transform();
        if (t.parent() || o->pendingDestroy()) continue;
        t.setLocalPosition(t.localPosition() - p);
    }
    // Parked traffic stays at the parking spot, out of the playable world.
    if (TrafficPool::vehicles)
        for (BaseVehicle* v : *TrafficPool::vehicles)
            if (auto* ai = dynamic_cast<AICar*>(v); ai && !ai->isActive())
                ai->transform().setPosition(BaseVehicle::carDeadPos);
    PlayerCar::skidOffset += p;
    // Bullet must see the moved world before the next step's wheel rays.
    eng::Physics::syncTransforms();
    // The road's curve is kept in world space: rebuild it where the blocks are now.
    if (PathGenerator* g = PathGenerator::GetInstance())
        if (g->mSplines) g->mSplines->refresh();
    for (eng::ParticleEmitter* e : eng::ParticleEmitter::all()) {
        if (e->space != eng::ParticleEmitter::Space::World || e->maxParticles <= 0) continue;
        bool wasPlaying = e->isPlaying() && !e->isPaused();
        if (!e->isPaused()) e->pause();
        if (parts.size() < static_cast<size_t>(e->maxParticles))
            parts.resize(static_cast<size_t>(e->maxParticles));
        int n = e->getParticles(parts.data(), e->maxParticles);
        for (int i = 0; i < n; ++i) parts[static_cast<size_t>(i)].position -= p;
        e->setParticles(parts.data(), n);
        if (wasPlaying) e->play();
    }
}

void PosKeeperBlob::start() {
    mTrans = &transform();
    mTarget = mTrans->parent();
    mFirstDelta = mTrans->localPosition();
}

void PosKeeperBlob::lateUpdate() {
    // A blob shadow is only ever drawn; headless it may lag behind its car.
    if (!mTarget || eng::Renderer::headless()) return;
    // Heading: the parent's forward flattened onto the ground.
    eng::Vec3 f = mTarget->forward();
    float heading = (f.x == 0.0f && f.z == 0.0f) ? mTarget->eulerAngles().y
                                                 : std::atan2(f.x, f.z) * eng::kRad2Deg;
    mTrans->setPositionAndRotation(mTarget->position() + mFirstDelta,
                                   eng::euler(90.0f, heading, 0.0f));
}

void PosKeeperDome::start() {
    mTrans = &transform();
    if (!mHaveDelta) mFirstDelta = mTrans->localPosition();
    mHaveDelta = true;
}

PosKeeperDome::~PosKeeperDome() { unlink(); }
void PosKeeperDome::onDestroy() { unlink(); }

void PosKeeperDome::unlink() {
    if (mLink) mLink->dome = nullptr;
    mLink = nullptr;
    mTarget = nullptr;
}

void PosKeeperDome::targetGone() {
    mLink = nullptr;
    mTarget = nullptr;
}

TargetLink::~TargetLink() { onDestroy(); }
void TargetLink::onDestroy() {
    if (dome) dome->targetGone();
    dome = nullptr;
}

void PosKeeperDome::registerPlayer(eng::Component* car) {
    unlink();
    if (car) {
        // Not awake-dependent: the link's destructor also tells, whatever the car's state.
        mLink = car->sceneObject().addComponent<TargetLink>();
        mLink->dome = this;
        mTarget = &car->transform();
    }
    // The car may register before the dome's first frame.
    if (!mHaveDelta) {
        mTrans = &transform();
        mFirstDelta = mTrans->localPosition();
        mHaveDelta = true;
    }
}

void PosKeeperDome::lateUpdate() {
    if (!mTarget || !mTrans) return;
    eng::Vec3 t = mTarget->position();
    mTrans->setPosition(eng::Vec3(t.x + mFirstDelta.x, mFirstDelta.y, t.z + mFirstDelta.z));
}

}  // namespace game
