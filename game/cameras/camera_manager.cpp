#include "game/cameras/camera_manager.h"

namespace game {

CameraManager* CameraManager::mInstance = nullptr;

CameraManager& CameraManager::GetInstance() {
    if (!mInstance) mInstance = new CameraManager();
    return *mInstance;
}

void CameraManager::Init() {
    mControllers.clear();
    // Road, chase, orbit, free and menu controllers and the shake effect register here.
}

void CameraManager::Deinit() {
    ClearCurrentController();
    mControllers.clear();
    CameraManager* self = mInstance;
    mInstance = nullptr;
    delete self;
}

void CameraManager::RegisterController(std::unique_ptr<CameraController> controller) {
    if (!controller) return;
    auto t = controller->GetControllerType();
    if (auto it = mControllers.find(t); it != mControllers.end() && it->second.get() == currentController)
        ClearCurrentController();
    mControllers[t] = std::move(controller);
}

void CameraManager::SetController(CameraController::ControllerType type) {
    mRequested = type;
    auto it = mControllers.find(type);
    if (it == mControllers.end()) return;
    if (currentController) currentController->Deinit();
    currentController = it->second.get();
    currentController->Init();
}

void CameraManager::ClearCurrentController() {
    if (!currentController) return;
    currentController->Deinit();
    currentController = nullptr;
}

void CameraManager::Update() {
    if (currentController) currentController->Update();
}

void CameraManager::FixedUpdate() {
    if (currentController) currentController->FixedUpdate();
}

}  // namespace game
