#include "game/cameras/tps_camera_controller.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/cameras/camera_manager.h"

namespace game {

void TpsCameraController::Init() {
    placeCamera(eng::Vec3(0.0f, 1.0f, 0.0f), eng::Vec3(60.0f, 0.0f, 0.0f));
    mDistance = 8.5f;
    mStiffness = 2.0f;
    mRotX = 20.0f;
    mRotY = 0.0f;
    mLastY = 0.0f;
}

void TpsCameraController::FixedUpdate() {
    CameraManager& mgr = CameraManager::GetInstance();
    CameraTarget car;
    if (!mgr.Feed().GetTarget(car)) return;
    eng::Transform* cam = camera();
    if (!cam) return;

    mDistance = eng::clamp(mDistance + mgr.TakeScroll() * -8.0f, kMinDistance, kMaxDistance);

    // While the car points back down the road the camera keeps its heading,
    // rather than swinging round to look at the driver.
    float target = car.inversed ? mLastY : eng::eulerAngles(car.rotation).y;
    mLastY = target;
    mRotY = eng::lerpAngle(mRotY, target, mStiffness * eng::Time::fixedDeltaTime());

    eng::Vec3 pivot = car.position + eng::vec3::up;
    eng::Vec3 base =
        pivot + mDistance * (eng::euler(mRotX, mRotY, 0.0f) * eng::Vec3(0.0f, 0.0f, -1.0f));
    // Pulled forward horizontally but still aimed along base -> pivot: the view
    // centre lands ahead of the car, where the driver needs to see.
    eng::Vec3 pos =
        base + (0.3f * mDistance) * (eng::euler(0.0f, mRotY, 0.0f) * eng::vec3::forward);
    cam->setPositionAndRotation(pos, eng::lookRotation(pivot - base, eng::vec3::up));
}

}  // namespace game
