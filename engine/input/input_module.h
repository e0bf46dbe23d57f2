#pragma once
// Entry point of the input module.

namespace eng::input {

/// Initialises SDL's game controller and sensor subsystems (when SDL is available)
/// and adds the input system to the engine (input phase first).
void install();
/// Closes gamepads and sensors and removes the input system.
void shutdown();

}  // namespace eng::input
