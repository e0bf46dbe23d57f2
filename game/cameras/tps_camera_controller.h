#pragma once
// The chase camera: trails the player's car from behind and above, swings
// smoothly round to the car's heading, and looks a little ahead of the car.
// Runs in the physics step so it moves in step with the car's body.
#include "game/cameras/camera_controller.h"

namespace game {

class TpsCameraController : public CameraController {
  public:
    TpsCameraController() : CameraController(CT_TPS) {}
    /// Camera to its start placement, fields to their start values.
    void Init() override;
    void Deinit() override {}
    void FixedUpdate() override;

    /// Wheel zoom stops here: closer would put the camera into the car.
    static constexpr float kMinDistance = 4.0f;
    static constexpr float kMaxDistance = 30.0f;

    float mDistance = 8.5f;   ///< metres from the pivot
    float mStiffness = 2.0f;  ///< 1/s, how fast the yaw follows the car
    float mRotX = 20.0f;      ///< pitch of the offset, degrees (positive looks down)
    float mRotY = 0.0f;       ///< current yaw, degrees
    float mLastY = 0.0f;      ///< yaw target of the previous step
};

}  // namespace game
