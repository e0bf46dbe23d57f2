/*
 * Turns the race state and raw input into the plain structs the controllers work on. Each call
 * reads afresh and keeps nothing between calls. The functions don't depend on each other's order,
 * except that the input reading is built on the free function at the end.
 */
#include "game/cameras/camera_feed.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/race_run.h"

namespace game {

bool CameraFeed::GetTarget(CameraTarget& out) {
    // Outside a race there is never a car to follow.
    RaceRun* run = RaceRun::current();
    PlayerCar* car = run ? run->getPlayerCar() : nullptr;
    // `out` stays untouched here, so callers must test the result before using it.
    if (!car) return false;
    out.position = car->getPosition();
    out.rotation = car->getRotation();
    // Facing more than about 104 degrees away from the current road block's direction.
    out.inversed = glm::dot(out.rotation * eng::vec3::forward, car->mRoadDir) < -0.25f;
    return true;
}

void CameraFeed::GetCameraInput(CameraInput& out) {
    ReadCameraControls(out.up, out.down, out.left, out.right, out.mx, out.my, out.mz, out.dmx,
                       out.dmy, out.dmz);
    out.button1 = eng::Input::getMouseButton(eng::MouseButton::Right);
}

void ReadCameraControls(bool& up, bool& down, bool& left, bool& right, float& mx, float& my,
                        float& mz, float& dmx, float& dmy, float& dmz) {
    using eng::Input;
    using eng::Key;
    up = Input::getKey(Key::Up);
    down = Input::getKey(Key::Down);
    left = Input::getKey(Key::Left);
    right = Input::getKey(Key::Right);
    eng::Vec2 m = Input::mousePosition();
    mx = m.x;
    my = m.y;
    float dt = eng::Time::deltaTime();
    // Scaled by frame time: at 0.02 s a held Page Up gives 0.08, so the sum over a second is about
    // 4 at any frame rate.
    mz = Input::getKey(Key::PageUp) ? 4.0f * dt : Input::getKey(Key::PageDown) ? -4.0f * dt : 0.0f;
    dmx = Input::getAxis("Mouse X");
    dmy = Input::getAxis("Mouse Y");
    dmz = Input::getAxis("Mouse ScrollWheel");
}

}  // namespace game
