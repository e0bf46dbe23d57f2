/*
 * Shakes by adding a fading offset to the camera's position, and takes the previous one back first
 * if the camera hasn't moved since.
 */
#include "game/cameras/camera_shake_effect.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/cameras/camera_manager.h"

namespace game {

void CameraShakeEffect::Play(float time, float power) {
    ctime = time;
    mtime = time;
    strength = power;
}

void CameraShakeEffect::Update() {
    // One more pass runs after time is up, to remove the last offset.
    if (ctime <= 0.0f && !mApplied) return;
    eng::Transform* cam = CameraManager::MainCameraTransform();
    if (!cam) {
        mApplied = false;
        return;
    }
    eng::Vec3 pos = cam->position();
    if (mApplied && eng::sqrMagnitude(pos - mShakenAt) < 1e-8f) pos -= mOffset;
    mApplied = false;
    if (ctime > 0.0f) {
        ctime -= eng::Time::deltaTime();
        // With 0.25 s left of 0.5 s and strength 0.2, the amplitude is 0.1.
        float amplitude = mtime > 0.0f ? eng::clamp(ctime / mtime, 0.0f, 1.0f) * strength : 0.0f;
        mOffset = eng::Random::insideUnitSphere() * amplitude;
        pos += mOffset;
        mApplied = true;
        mShakenAt = pos;
    }
    cam->setPosition(pos);
}

}  // namespace game
