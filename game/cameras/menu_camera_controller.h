#pragma once
// The menu camera: one fixed placement, set when it becomes current.
#include "game/cameras/camera_controller.h"

namespace game {

class MenuCameraController : public CameraController {
  public:
    MenuCameraController() : CameraController(CT_MENU) {}
    /// Main camera to the origin, unrotated.
    void Init() override;
    void Deinit() override {}
    void Update() override {}
};

}  // namespace game
