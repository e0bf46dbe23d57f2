#pragma once
// The devices that drive the player's car besides its input fields: the arrow
// keys, WASD and a gamepad (triggers accelerate and brake, the left stick steers).
namespace game {

class CarInput {
public:
    static bool throttle();
    static bool brake();
    static bool left();
    static bool right();
    /// Left stick x of the first gamepad (0 without one).
    static float padSteer();
};

}  // namespace game
