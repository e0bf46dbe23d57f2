#include "game/vehicles/car_input.h"

#include "engine/input/input.h"

namespace game {

namespace {
constexpr float kTriggerOn = 0.25f;  // triggers are analogue; the drivetrain wants on/off
}

bool CarInput::throttle() {
    using eng::Input;
    return Input::getKey(eng::Key::Up) || Input::getKey(eng::Key::W) ||
           Input::gamepadAxis(eng::PadAxis::RightTrigger) > kTriggerOn;
}

bool CarInput::brake() {
    using eng::Input;
    return Input::getKey(eng::Key::Down) || Input::getKey(eng::Key::S) ||
           Input::gamepadAxis(eng::PadAxis::LeftTrigger) > kTriggerOn;
}

bool CarInput::left() { return eng::Input::getKey(eng::Key::Left) || eng::Input::getKey(eng::Key::A); }

bool CarInput::right() { return eng::Input::getKey(eng::Key::Right) || eng::Input::getKey(eng::Key::D); }

float CarInput::padSteer() {
    if (eng::Input::gamepadCount() == 0) return 0.0f;
    return eng::Input::gamepadAxis(eng::PadAxis::LeftX);
}

}  // namespace game
