/*
 * Flies the camera from held keys and mouse movement, reading the feed once per frame. Rotation is
 * rebuilt from the stored angles, so only the position carries on from the previous camera.
 */
#include "game/cameras/free_camera_controller.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/cameras/camera_manager.h"

namespace game {

void FreeCameraController::Update() {
    CameraInput in;
    CameraManager::GetInstance().Feed().GetCameraInput(in);
    // Left wins over right when both are held.
    mVelocity.x = in.left ? -mMoveSpeed : in.right ? mMoveSpeed : 0.0f;
    mVelocity.z = in.up ? mMoveSpeed : in.down ? -mMoveSpeed : 0.0f;
    mVelocity.y = 0.0f;
    mPitch = eng::clamp(mPitch - in.dmy * mSensivity, -80.0f, 80.0f);
    mYaw += in.dmx * mSensivity;

    eng::Transform* cam = camera();
    if (!cam) return;
    // Moves along the axes it had before this frame's turn.
    cam->translate(mVelocity * eng::Time::deltaTime(), false);
    cam->setRotation(eng::euler(mPitch, mYaw, 0.0f));
}

}  // namespace game
