// PlayerCar effects: skid marks, tyre smoke, squeal, engine pitch, and the
// backfire flames and bang. The hit sound and sparks are started from the
// contact callback (player_car_contacts.cpp).
#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "game/common/game_ticks.h"
#include "game/common/utility.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/skidmark.h"
#include "game/vehicles/universal_wheel.h"

namespace game {

namespace {

eng::ParticleEmitter* emitterNamed(const char* name) {
    eng::SceneObject* o = eng::SceneObject::find(name);
    return o ? o->getComponent<eng::ParticleEmitter>() : nullptr;
}

Skidmark* marksOf(eng::SceneObject* holder, const char* name) {
    eng::SceneObject* o = holder ? Utility::FindChild(holder, name) : nullptr;
    return o ? o->getComponent<Skidmark>() : nullptr;
}

}  // namespace

void PlayerCar::setupEffects() {
    mBurst = emitterNamed("Burst");
    if (mBurst) mBurst->stop();
    eng::ParticleEmitter** smokes[4] = {&mSmokeFL, &mSmokeFR, &mSmokeRL, &mSmokeRR};
    const char* smokeNames[4] = {"Smoke1", "Smoke2", "Smoke3", "Smoke4"};
    for (int i = 0; i < 4; ++i) {
        *smokes[i] = emitterNamed(smokeNames[i]);
        UniversalWheel* w = wheel(i);
        if (!*smokes[i] || !w) continue;
        eng::Transform& st = (*smokes[i])->transform();
        st.setParent(&w->transform(), false);
        st.setLocalPosition(eng::Vec3(0.0f));
        // The emission cone (about the emitter's +z) points up and back off the tyre.
        st.setLocalRotation(eng::euler(-50.0f, 180.0f, 0.0f));
        (*smokes[i])->emitting = false;
        (*smokes[i])->play();
    }
    eng::SceneObject* marks = eng::SceneObject::find("Skidmarks");
    smarkFL = marksOf(marks, "m1");
    smarkFR = marksOf(marks, "m2");
    smarkRL = marksOf(marks, "m3");
    smarkRR = marksOf(marks, "m4");
}

void PlayerCar::setupEffectSounds() {
    ensureHitSound();
    if (!mMuzzlesName.empty() && !Muzzles)
        if (eng::SceneObject* m = Utility::FindChild(&sceneObject(), mMuzzlesName))
            Muzzles = &m->transform();
    if (Muzzles) {
        Muzzles->sceneObject().setActive(false);
        mMuzzleScale = Muzzles->localScale();
    }
    if (MuzzleClip && !mMuzzleSound) {
        mMuzzleSound = addPositionalSound(1.0f, 1.0f);
        mMuzzleSound->setClip(MuzzleClip);
        mMuzzleSound->stop();
    }
}

void PlayerCar::visualUpdate() {
    if (!mFL || !mFR || !mRL || !mRR) return;
    UniversalWheel* wheels[4] = {mFL, mFR, mRL, mRR};
    const float slips[4] = {slipFL, slipFR, slipRL, slipRR};
    Skidmark* marks[4] = {smarkFL, smarkFR, smarkRL, smarkRR};
    int* skids[4] = {&skidFL, &skidFR, &skidRL, &skidRR};

    if (GameTicks::tick10) {
        // 5 cm above the bottom of the wheel, leading it by 1 cm per km/h (a tick
        // behind the wheel otherwise), in the marks' own frame.
        const eng::Vec3 dir = mBody ? eng::normalizeSafe(mBody->velocity()) : eng::Vec3(0.0f);
        const eng::Vec3 offset = eng::Vec3(0.0f, -1.0f, 0.0f) * (mFL->radius - 0.05f) +
                                 dir * (cspeed * 0.01f) + skidOffset;
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            if (wheels[i]->HasContact() && slips[i] > slipThreshold && marks[i])
                *skids[i] = marks[i]->AddSkidMark(wheels[i]->WheelPos() + offset,
                                                  eng::Vec3(0.0f, 1.0f, 0.0f), 0.5f, *skids[i]);
            else
                *skids[i] = -1;  // the mark ends
            any = any || *skids[i] != -1;
        }
        mSkidCt = any ? mSkidCt + 1 : 0;
    }

    // Squeal once a wheel has marked on two ticks in a row.
    if (mSkidSnd) {
        if (mSkidCt < 2) {
            if (mSkidSnd->isPlaying()) mSkidSnd->stop();
        } else {
            if (!mSkidSnd->isPlaying()) mSkidSnd->play();
            const float most = *std::max_element(slips, slips + 4);
            mSkidSnd->pitch = std::min(0.9f, 0.4f + 0.1f * most);
            mSkidSnd->volume = std::min(0.2f, 0.02f * static_cast<float>(mSkidCt));
        }
    }

    eng::ParticleEmitter* smokes[4] = {mSmokeFL, mSmokeFR, mSmokeRL, mSmokeRR};
    for (int i = 0; i < 4; ++i)
        if (smokes[i]) smokes[i]->emitting = *skids[i] != -1;
}

void PlayerCar::engineSoundUpdate() {
    if (!mEngineSnd) return;
    // refRpm plays at pitch 1.6, idle a little under 0.8. The floor only matters
    // for an engine run down by a long flight (a source needs a positive pitch).
    mEngineSnd->pitch = std::max(0.05f, curRpm / refRpm + 0.6f);
}

void PlayerCar::muzzleUpdate() {
    if (!Muzzles) return;
    const float step = eng::Time::fixedDeltaTime();
    const float r = curRpm / maxRpm;
    const float d = r - mLastRpm;
    if (d == 0.0f) return;  // no change, and the decision timer waits too
    const bool dropping = step > 0.0f && d / step < -MuzzleLimit;
    mLastRpm = r;
    if (mLastTime <= 0.0f) {
        const bool show = (dropping && gasOn) || limiter;
        Muzzles->sceneObject().setActive(show);
        if (show) {
            // Each flame a little different in length and girth.
            const float len = eng::Random::range(0.7f, 1.3f);
            const float girth = eng::Random::range(0.85f, 1.15f);
            Muzzles->setLocalScale(mMuzzleScale * eng::Vec3(girth, girth, len));
            if (mMuzzleSound) {
                mMuzzleSound->volume = MuzzleVolume * eng::Random::range(1.0f, 2.0f);
                mMuzzleSound->pitch = MuzzlePitch * eng::Random::range(1.0f, 2.0f);
                mMuzzleSound->play();
            }
        }
        mLastTime = eng::Random::range(0.75f * MuzzleInterval, 1.25f * MuzzleInterval);
    } else {
        mLastTime -= step;
    }
}

}  // namespace game
