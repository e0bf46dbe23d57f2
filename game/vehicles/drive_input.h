#pragma once
// One frame's input for the player's car. It is gathered once per frame, after
// the devices are polled and the on-screen controls have had their pointer
// events, before the physics steps; the steps read it and poll no device. The
// autopilot, a per-step controller, overrides the controls' part of it for the
// step it drives.
namespace game {

struct DriveInput {
    // Keyboard (the bound keys) and the gamepad's triggers.
    bool throttleKey = false, brakeKey = false, leftKey = false, rightKey = false;
    // The on-screen controls (PlayerCar::iup, idown, ileft, iright) and the
    // analogue steer (touch wheel, tilt or gamepad stick: PlayerCar::isteer).
    bool up = false, down = false, left = false, right = false;
    float steer = 0.0f;
    // Debug keys: hazard-light timers (Q, E, Z) and the developer keypad pushes
    // (8 forward, 5 back, 4 left, 6 right, 7 up, 1 down, 9 pull along the road).
    bool signal3 = false, signal13 = false, signal35 = false;
    bool pushForward = false, pushBack = false, pushLeft = false, pushRight = false;
    bool pushUp = false, pushDown = false, pullAlong = false;

    bool throttle() const { return throttleKey || up; }
    bool brake() const { return brakeKey || down; }
    bool steerLeft() const { return leftKey || left; }
    bool steerRight() const { return rightKey || right; }

    /// What this frame's steps read.
    static const DriveInput& current() { return sCurrent; }
    /// Reads the devices and the controls' storage into current(). The gamepad
    /// stick writes PlayerCar::isteer like the on-screen wheel and lets go of it
    /// when centred, so touch steering keeps working.
    static void gather();
    /// Gathers every frame from now on (an engine system after the UI's input).
    static void install();
    /// Back to an empty input (tests, a new engine).
    static void reset();
    /// Drops the controls' part (a car being set up starts with its controls released).
    static void clearControls();

  private:
    static DriveInput sCurrent;
    static bool sPadSteering;
};

}  // namespace game
