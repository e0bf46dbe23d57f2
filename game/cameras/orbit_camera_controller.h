#pragma once
// The orbit camera: circles the player's car while the secondary mouse button
// is dragged; its yaw is absolute (0 stands on the world's backward side).
#include "game/cameras/camera_controller.h"

namespace game {

class OrbitCameraController : public CameraController {
  public:
    OrbitCameraController() : CameraController(CT_ORBIT) {}
    /// Camera to its start placement, angles and distance reset.
    void Init() override;
    void Deinit() override {}
    void Update() override;

    /// Wheel zoom range; closer would put the camera into the car.
    static constexpr float kMinDistance = 3.0f;
    static constexpr float kMaxDistance = 50.0f;

    float mDistance = 5.0f;
    float mRotX = 0.0f;       ///< yaw around the car, degrees
    float mRotY = 0.0f;       ///< pitch, degrees, -10..80
    float mSensivity = 4.0f;  ///< degrees per axis unit
};

}  // namespace game
