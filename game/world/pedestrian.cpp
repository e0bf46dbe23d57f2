#include "game/world/pedestrian.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/json_util.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/animation_player.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "game/common/utility.h"
#include "game/world/base_vehicle.h"
#include "game/world/entity_manager.h"

namespace game {

void Pedestrian::read(const eng::Json& j) {
    eng::json::read(j, "speed", speed);
    eng::json::read(j, "walkDist", walkDist);
    auto clip = [&j](const char* key, std::shared_ptr<eng::AudioClip>& out) {
        std::string path;
        if (eng::json::read(j, key, path)) out = eng::Resources::load<eng::AudioClip>(path);
    };
    clip("deathSnd1", deathSnd1);
    clip("deathSnd2", deathSnd2);
    clip("deathSnd3", deathSnd3);
}

void Pedestrian::awake() {
    // The zone only cares about vehicles: off the scenery's layer, like the road's zones,
    // so the physics never pairs it with the road it walks on.
    int z = eng::Layers::nameToLayer("roadZone");
    if (z < 0) z = eng::Layers::add("roadZone");
    if (z < 0) return;
    if (!eng::Physics::getIgnoreLayerCollision(z, 0))
        eng::Physics::ignoreLayerCollision(z, 0, true);
    sceneObject().setLayer(z);
}

void Pedestrian::start() {
    mTrans = &transform();
    if (eng::SceneObject* a = Utility::FindChild(&sceneObject(), "Audience"))
        mRenderer = a->getComponent<eng::SkinnedMeshRenderer>();
    if (eng::SceneObject* b = Utility::FindChild(&sceneObject(), "mblood"))
        mBlood = b->getComponent<eng::ParticleEmitter>();
    if (mBlood) mBlood->stop();
    mSource = sceneObject().getComponent<eng::AudioSource>();
    if (mSource) mSource->setClip(deathSnd1);
    startPos = mTrans->localPosition();
    progress = eng::Random::range(0.0f, 10.0f);
    lastSin = 0.0f;
    // Figures out of step with each other, like their walks. The player may not have
    // started yet (it sits on a child): start its clip here so the phase sticks.
    if (mRenderer)
        if (auto* anim = mRenderer->sceneObject().getComponent<eng::AnimationPlayer>()) {
            if (!anim->isPlaying() && anim->playOnAwake && !anim->clipName.empty())
                anim->play(anim->clipName);
            anim->setTime(eng::Random::range(0.0f, anim->length()));
        }
}

void Pedestrian::lateUpdate() {
    progress += speed * 0.1f * eng::Time::deltaTime();
    const float u = std::fmod(progress, 2.0f);
    const float w = u < 1.0f ? u : 2.0f - u;
    const float a = 2.0f * w - 1.0f;
    const float s = eng::sign(a - lastSin);
    lastSin = a;
    mTrans->setLocalPosition(startPos + a * walkDist * eng::Vec3(-1.0f, 0.0f, 0.0f));
    mTrans->setLocalRotation(eng::lookRotation(s * eng::Vec3(-1.0f, 0.0f, 0.0f)));
}

const std::shared_ptr<eng::AudioClip>& Pedestrian::soundFor(int r) const {
    if (r < 25) return deathSnd1;
    if (r < 50) return deathSnd2;
    return deathSnd3;
}

void Pedestrian::onTriggerEnter(eng::Collider& other) {
    BaseVehicle* v = EntityManager::getVehicle(other.sceneObject().parent());
    if (!v) return;
    const int r = eng::Random::range(0, 75);
    if (mSource) {
        mSource->setClip(soundFor(r));
        mSource->pitch = eng::Random::range(0.75f, 1.15f);
        mSource->play();
    }
    if (mBlood) {
        // A new burst each hit: the emitter still counts as playing after the last one.
        mBlood->stop(false);
        mBlood->play();
    }
    startRoutine(resetPos());
    v->hitPedestrian();
}

eng::Routine Pedestrian::resetPos() {
    if (mRenderer) mRenderer->setEnabled(false);
    co_await eng::waitForSeconds(1.0f);
    if (mRenderer) mRenderer->setEnabled(true);
    const int r = eng::Random::range(0, 100);
    progress = r <= 50 ? 0.0f : 1.0f;
}

}  // namespace game
