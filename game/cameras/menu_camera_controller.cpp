/*
 * Does its work in Init; without a main camera nothing happens.
 */
#include "game/cameras/menu_camera_controller.h"

namespace game {

void MenuCameraController::Init() { placeCamera(eng::vec3::zero, eng::vec3::zero); }

}  // namespace game
