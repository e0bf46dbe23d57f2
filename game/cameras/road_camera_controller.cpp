/*
 * Follows the car's position in the physics step but ignores its rotation. Without a car or
 * camera, the step ends before any scroll is taken.
 */
#include "game/cameras/road_camera_controller.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/cameras/camera_manager.h"

namespace game {

void RoadCameraController::Init() {
    placeCamera(eng::Vec3(0.0f, 1.0f, 0.0f), eng::Vec3(60.0f, 0.0f, 0.0f));
    mDistance = 15.0f;
    mStiffness = 2.0f;
    mRotX = 40.0f;
    mRotY = 0.0f;
}

void RoadCameraController::FixedUpdate() {
    CameraManager& mgr = CameraManager::GetInstance();
    CameraTarget car;
    if (!mgr.Feed().GetTarget(car)) return;
    eng::Transform* cam = camera();
    if (!cam) return;

    mDistance = eng::clamp(mDistance + mgr.TakeScroll() * -8.0f, kMinDistance, kMaxDistance);
    mRotY = eng::lerpAngle(mRotY, 0.0f, mStiffness * eng::Time::fixedDeltaTime());

    eng::Vec3 pivot = car.position + eng::vec3::up;
    eng::Vec3 base =
        pivot + mDistance * (eng::euler(mRotX, mRotY, 0.0f) * eng::Vec3(0.0f, 0.0f, -1.0f));
    // At distance 15 and pitch 40 the base is about 11.5 behind the pivot; moving 3 forward leaves
    // 8.5. Aim still follows base to pivot, so the view centre lands 3 ahead of the car.
    eng::Vec3 pos = base + (0.2f * mDistance) * eng::vec3::forward;
    cam->setPositionAndRotation(pos, eng::lookRotation(pivot - base, eng::vec3::up));
}

}  // namespace game
