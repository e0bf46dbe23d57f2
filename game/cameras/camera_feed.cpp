#include "game/cameras/camera_feed.h"

#include "engine/input/input.h"
#include "game/core/game_level.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "game/vehicles/player_car.h"

namespace game {

bool CameraFeed::GetTarget(CameraTarget& out) {
    // Outside a race there is never a car to follow.
    if (!LevelManager::mInstance) return false;
    GameLevel* level = LevelManager::GetInstance().GetCurrentGameLevel();
    PlayerCar* car = level ? level->getPlayerCar() : nullptr;
    if (!car) return false;
    out.position = car->getPosition();
    out.rotation = car->getRotation();
    // Facing more than about 104 degrees away from the current road block's direction.
    out.inversed = glm::dot(out.rotation * eng::vec3::forward, car->mRoadDir) < -0.25f;
    return true;
}

void CameraFeed::GetCameraInput(CameraInput& out) {
    InputManager::GetInstance().GetCameraInput(out.up, out.down, out.left, out.right, out.mx, out.my, out.mz,
                                               out.dmx, out.dmy, out.dmz);
    out.button1 = eng::Input::getMouseButton(eng::MouseButton::Right);
}

}  // namespace game
