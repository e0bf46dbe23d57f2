#pragma once
// The road camera: higher and farther back than the chase camera, always
// looking along the world's forward axis whatever the car's heading.
#include "game/cameras/camera_controller.h"

namespace game {

class RoadCameraController : public CameraController {
  public:
    RoadCameraController() : CameraController(CT_ROAD) {}
    /// Camera to its start placement, fields to their start values.
    void Init() override;
    void Deinit() override {}
    void FixedUpdate() override;

    /// Wheel zoom range; closer would put the camera into the car.
    static constexpr float kMinDistance = 5.0f;
    static constexpr float kMaxDistance = 60.0f;

    float mDistance = 15.0f;
    float mStiffness = 2.0f;
    float mRotX = 40.0f;
    float mRotY = 0.0f;
};

}  // namespace game
