/*
 * Places the camera on a sphere around a point one unit above the car, from an angle pair and a
 * distance kept between frames. Without a car or camera it returns before taking the scroll, which
 * stays pending.
 */
#include "game/cameras/orbit_camera_controller.h"

#include "engine/core/transform.h"
#include "game/cameras/camera_manager.h"

namespace game {

void OrbitCameraController::Init() {
    placeCamera(eng::Vec3(0.0f, 1.0f, 0.0f), eng::Vec3(60.0f, 0.0f, 0.0f));
    mRotY = 0.0f;
    mDistance = 5.0f;
    mRotX = 0.0f;
}

void OrbitCameraController::Update() {
    CameraManager& mgr = CameraManager::GetInstance();
    CameraTarget car;
    if (!mgr.Feed().GetTarget(car)) return;
    eng::Transform* cam = camera();
    if (!cam) return;

    CameraInput in;
    mgr.Feed().GetCameraInput(in);
    // Scrolling 0.1 at distance 5 gives 5 - 2.8 = 2.2, which is held at 3.
    mDistance = eng::clamp(mDistance + mgr.TakeScroll() * -28.0f, kMinDistance, kMaxDistance);
    if (in.button1) {
        mRotX += in.dmx * mSensivity;
        mRotY = eng::clamp(mRotY - in.dmy * mSensivity, -10.0f, 80.0f);
    }
    eng::Vec3 pivot = car.position + eng::vec3::up;
    eng::Vec3 pos =
        pivot + mDistance * (eng::euler(mRotY, mRotX, 0.0f) * eng::Vec3(0.0f, 0.0f, -1.0f));
    cam->setPositionAndRotation(pos, eng::lookRotation(pivot - pos, eng::vec3::up));
}

}  // namespace game
