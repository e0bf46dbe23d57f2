/*
 * Gives controllers the main camera, looked up anew on each call, so placing it without a camera
 * does nothing.
 */
#include "game/cameras/camera_controller.h"

#include "engine/core/transform.h"
#include "game/cameras/camera_manager.h"

namespace game {

eng::Transform* CameraController::camera() { return CameraManager::MainCameraTransform(); }

void CameraController::placeCamera(const eng::Vec3& position, const eng::Vec3& euler) {
    if (eng::Transform* cam = camera()) cam->setPositionAndRotation(position, eng::euler(euler));
}

}  // namespace game
