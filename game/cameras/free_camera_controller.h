#pragma once
// The free camera: flies with the arrow keys and turns with the mouse. Its
// angles live for the whole game, so they carry over between activations.
#include "game/cameras/camera_controller.h"

namespace game {

class FreeCameraController : public CameraController {
  public:
    FreeCameraController() : CameraController(CT_FREE) {}
    /// Starts wherever the previous controller left the camera.
    void Init() override {}
    void Deinit() override {}
    void Update() override;

    eng::Vec3 mVelocity{0.0f};  ///< metres per second in the camera's own axes
    float mMoveSpeed = 5.0f;
    float mSensivity = 5.0f;
    float mPitch = 0.0f;  ///< degrees, -80..80
    float mYaw = 0.0f;    ///< degrees
};

}  // namespace game
