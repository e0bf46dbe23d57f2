/*
 * Once per frame the engine system calls gather(), which combines the bound keys, debug keys and
 * PlayerCar's control statics into sCurrent. Physics steps read that snapshot. install() must run
 * once for the gathering to start.
 */
#include "game/vehicles/drive_input.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/vehicles/car_input.h"
#include "game/vehicles/player_car.h"

namespace game {

DriveInput DriveInput::sCurrent;
bool DriveInput::sPadSteering = false;

namespace {
// After the input module (-100) and the UI's pointer events (100): touch
// buttons pressed this frame count in this frame's steps.
constexpr int kDriveInputOrder = 150;

class DriveInputSystem final : public eng::EngineSystem {
  public:
    void pollInput() override { DriveInput::gather(); }
};
DriveInputSystem gSystem;
}  // namespace

void DriveInput::gather() {
    using eng::Input;
    using eng::Key;
    const float pad = CarInput::padSteer();
    // sPadSteering remembers that the stick wrote isteer, so a release zeroes it once. Without the
    // flag a centred stick would wipe the touch wheel's value every frame. This comes before
    // d.steer copies isteer.
    if (pad != 0.0f) {
        PlayerCar::isteer = pad;
        sPadSteering = true;
    } else if (sPadSteering) {
        PlayerCar::isteer = 0.0f;
        sPadSteering = false;
    }
    DriveInput d;
    d.throttleKey = CarInput::throttle();
    d.brakeKey = CarInput::brake();
    d.leftKey = CarInput::left();
    d.rightKey = CarInput::right();
    d.up = PlayerCar::iup;
    d.down = PlayerCar::idown;
    d.left = PlayerCar::ileft;
    d.right = PlayerCar::iright;
    d.steer = PlayerCar::isteer;
    d.signal3 = Input::getKey(Key::Q);
    d.signal13 = Input::getKey(Key::E);
    d.signal35 = Input::getKey(Key::Z);
    d.pushForward = Input::getKey(Key::Keypad8);
    d.pushBack = Input::getKey(Key::Keypad5);
    d.pushLeft = Input::getKey(Key::Keypad4);
    d.pushRight = Input::getKey(Key::Keypad6);
    d.pushUp = Input::getKey(Key::Keypad7);
    d.pushDown = Input::getKey(Key::Keypad1);
    d.pullAlong = Input::getKey(Key::Keypad9);
    sCurrent = d;
}

void DriveInput::install() {
    // Removed first, so that calling install() again does not register the system twice.
    eng::Engine::removeSystem(&gSystem);
    eng::Engine::addSystem(&gSystem, kDriveInputOrder);
    reset();
}

// The key fields stay as gathered, so a bound key held down still counts after this.
void DriveInput::clearControls() {
    sCurrent.up = sCurrent.down = sCurrent.left = sCurrent.right = false;
    sCurrent.steer = 0.0f;
    sPadSteering = false;
}

void DriveInput::reset() {
    sCurrent = DriveInput();
    sPadSteering = false;
}

}  // namespace game
