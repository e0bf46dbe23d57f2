#pragma once
// The devices that drive the player's car besides its input fields: the driving
// keys (rebindable, two keys per action; arrows and WASD by default) and a
// gamepad (triggers accelerate and brake, the left stick steers).
#include <array>

#include "engine/input/input.h"

namespace game {

class CarInput {
  public:
    enum class Action : int { Throttle, Brake, Left, Right, Count };
    static constexpr int kActions = static_cast<int>(Action::Count);
    /// The keys of one action; Key::None is an empty slot.
    struct Binding {
        std::array<eng::Key, 2> keys{eng::Key::None, eng::Key::None};
    };

    static bool throttle();
    static bool brake();
    static bool left();
    static bool right();
    /// Left stick x of the first gamepad (0 without one).
    static float padSteer();

    static const Binding& binding(Action a);
    /// Puts `key` in `slot` (0 or 1) of `a`; a key bound elsewhere leaves that place,
    /// so one key never drives two actions.
    static void setKey(Action a, int slot, eng::Key key);
    static void setBinding(Action a, const Binding& b);
    static Binding defaultBinding(Action a);
    /// Every action back to its default keys.
    static void resetBindings();
    /// Stored name of an action ("throttle", "brake", "left", "right").
    static const char* actionName(Action a);
    /// Shown label ("Throttle", "Brake", "Steer left", "Steer right").
    static const char* actionLabel(Action a);
};

}  // namespace game
