#pragma once
// Component types of the camera folder, for scene and model files.

namespace game {

/// Registers "CarRotate" (the showroom turntable).
void registerCameraComponents();

}  // namespace game
