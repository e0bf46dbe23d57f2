/*
 * Answers whether a driving action is held, from one table of key bindings shared by the whole
 * program. Throttle and brake also accept a gamepad trigger, while the stick is offered separately
 * through padSteer(). Devices are read at the moment of each call, so a binding changed by a
 * setter counts from the next query.
 */
#include "game/vehicles/car_input.h"

namespace game {

namespace {
constexpr float kTriggerOn = 0.25f;  // triggers are analogue; the drivetrain wants on/off

// Built from the defaults on first use, so callers need no set-up step.
std::array<CarInput::Binding, CarInput::kActions>& bindings() {
    static std::array<CarInput::Binding, CarInput::kActions> b = [] {
        std::array<CarInput::Binding, CarInput::kActions> d;
        for (int i = 0; i < CarInput::kActions; ++i)
            d[i] = CarInput::defaultBinding(static_cast<CarInput::Action>(i));
        return d;
    }();
    return b;
}

// Either key is enough; an empty slot is skipped and never counts as held.
bool held(CarInput::Action a) {
    for (eng::Key k : CarInput::binding(a).keys)
        if (k != eng::Key::None && eng::Input::getKey(k)) return true;
    return false;
}
}  // namespace

CarInput::Binding CarInput::defaultBinding(Action a) {
    using eng::Key;
    switch (a) {
        case Action::Throttle:
            return Binding{{Key::Up, Key::W}};
        case Action::Brake:
            return Binding{{Key::Down, Key::S}};
        case Action::Left:
            return Binding{{Key::Left, Key::A}};
        case Action::Right:
            return Binding{{Key::Right, Key::D}};
        default:
            return Binding{};
    }
}

// An action out of range, Count included, gets a shared empty binding, so the returned reference
// stays valid.
const CarInput::Binding& CarInput::binding(Action a) {
    static const Binding none;
    int i = static_cast<int>(a);
    return i >= 0 && i < kActions ? bindings()[i] : none;
}

void CarInput::setKey(Action a, int slot, eng::Key key) {
    int i = static_cast<int>(a);
    if (i < 0 || i >= kActions || slot < 0 || slot > 1) return;
    // The sweep covers the action's own other slot too and has to run before the write, or it
    // would erase the new key. With the defaults, putting W in slot 1 of Left empties slot 1 of
    // Throttle and replaces A.
    if (key != eng::Key::None)
        for (auto& b : bindings())
            for (eng::Key& k : b.keys)
                if (k == key) k = eng::Key::None;
    bindings()[i].keys[slot] = key;
}

// Takes both slots as given, without the sweep of setKey(): keeping keys distinct between actions
// is up to the caller.
void CarInput::setBinding(Action a, const Binding& b) {
    int i = static_cast<int>(a);
    if (i >= 0 && i < kActions) bindings()[i] = b;
}

void CarInput::resetBindings() {
    for (int i = 0; i < kActions; ++i) bindings()[i] = defaultBinding(static_cast<Action>(i));
}

const char* CarInput::actionName(Action a) {
    switch (a) {
        case Action::Throttle:
            return "throttle";
        case Action::Brake:
            return "brake";
        case Action::Left:
            return "left";
        case Action::Right:
            return "right";
        default:
            return "";
    }
}

const char* CarInput::actionLabel(Action a) {
    switch (a) {
        case Action::Throttle:
            return "Throttle";
        case Action::Brake:
            return "Brake";
        case Action::Left:
            return "Steer left";
        case Action::Right:
            return "Steer right";
        default:
            return "";
    }
}

bool CarInput::throttle() {
    return held(Action::Throttle) ||
           eng::Input::gamepadAxis(eng::PadAxis::RightTrigger) > kTriggerOn;
}

bool CarInput::brake() {
    return held(Action::Brake) || eng::Input::gamepadAxis(eng::PadAxis::LeftTrigger) > kTriggerOn;
}

bool CarInput::left() { return held(Action::Left); }

bool CarInput::right() { return held(Action::Right); }

// The stick value is passed on unfiltered; DriveInput::gather() takes any non-zero value as
// steering.
float CarInput::padSteer() {
    if (eng::Input::gamepadCount() == 0) return 0.0f;
    return eng::Input::gamepadAxis(eng::PadAxis::LeftX);
}

}  // namespace game
