#pragma once
// Decides which controller moves the main camera. This first cut carries the
// lifecycle the levels call; the controllers and the shake effect arrive with
// the camera work.
#include <map>
#include <memory>

#include "game/cameras/camera_controller.h"

namespace game {

class CameraManager {
public:
    static CameraManager& GetInstance();
    static bool HasInstance() { return mInstance != nullptr; }

    /// Registers the controllers and effects (none yet in this cut).
    void Init();
    /// Current controller's Deinit, everything dropped, mInstance cleared.
    void Deinit();
    void RegisterController(std::unique_ptr<CameraController> controller);
    /// Deinit of the current controller, then Init of the one of `type` (if registered).
    void SetController(CameraController::ControllerType type);
    void ClearCurrentController();
    CameraController* GetCurrentController() const { return currentController; }
    void Update();
    void FixedUpdate();

    static CameraManager* mInstance;
    std::map<CameraController::ControllerType, std::unique_ptr<CameraController>> mControllers;
    CameraController* currentController = nullptr;
    /// Last type asked for through SetController (kept even when none is registered yet).
    CameraController::ControllerType mRequested = CameraController::COUNT;

private:
    CameraManager() = default;
};

}  // namespace game
