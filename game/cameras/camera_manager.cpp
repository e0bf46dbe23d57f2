/*
 * Owns the controllers and effects and passes frame and step calls to the current one. Init must
 * run before a controller can be chosen, since a new instance has none registered. Wheel movement
 * is collected here and handed over on request, because some controllers work in physics steps and
 * others in frames. Effects run after the controller's Update, so they add to a camera that is
 * already placed.
 */
#include "game/cameras/camera_manager.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "game/cameras/camera_shake_effect.h"
#include "game/cameras/free_camera_controller.h"
#include "game/cameras/menu_camera_controller.h"
#include "game/cameras/orbit_camera_controller.h"
#include "game/cameras/road_camera_controller.h"
#include "game/cameras/tps_camera_controller.h"

namespace game {

CameraManager* CameraManager::mInstance = nullptr;
eng::Transform* CameraManager::camTrans = nullptr;

CameraManager& CameraManager::GetInstance() {
    if (!mInstance) {
        mInstance = new CameraManager();
        MainCameraTransform();
    }
    return *mInstance;
}

// Overwrites camTrans on each call, with null when there is no main camera, so direct readers of
// camTrans see the result of the latest lookup.
eng::Transform* CameraManager::MainCameraTransform() {
    eng::Camera* cam = eng::Camera::main();
    camTrans = cam ? &cam->transform() : nullptr;
    return camTrans;
}

void CameraManager::Init() {
    // Must come before the clear: currentController is a bare pointer into mControllers and would
    // dangle.
    ClearCurrentController();
    mControllers.clear();
    mEffects.clear();
    RegisterController(std::make_unique<RoadCameraController>());
    RegisterController(std::make_unique<TpsCameraController>());
    RegisterController(std::make_unique<OrbitCameraController>());
    RegisterController(std::make_unique<FreeCameraController>());
    RegisterController(std::make_unique<MenuCameraController>());
    RegisterEffect(std::make_unique<CameraShakeEffect>());
}

void CameraManager::Deinit() {
    ClearCurrentController();
    // The controller that was current gets its second Deinit here, so a Deinit must tolerate being
    // called twice.
    for (auto& [type, c] : mControllers) c->Deinit();
    mControllers.clear();
    for (auto& [type, e] : mEffects) e->Deinit();
    mEffects.clear();
    // The static pointers are cleared before the object goes, so a later GetInstance builds a new
    // manager. Nothing may touch members after the delete.
    CameraManager* self = mInstance;
    mInstance = nullptr;
    camTrans = nullptr;
    delete self;
}

void CameraManager::RegisterController(std::unique_ptr<CameraController> controller) {
    if (!controller) return;
    auto t = controller->GetControllerType();
    // The assignment below destroys the old controller of this type; if it is current, it must be
    // stopped first.
    if (auto it = mControllers.find(t);
        it != mControllers.end() && it->second.get() == currentController)
        ClearCurrentController();
    mControllers[t] = std::move(controller);
}

void CameraManager::RegisterEffect(std::unique_ptr<CameraEffect> effect) {
    if (!effect) return;
    auto t = effect->GetEffectType();
    mEffects[t] = std::move(effect);
}

// Choosing the type that is already current restarts it, with Deinit and then Init.
void CameraManager::SetController(CameraController::ControllerType type) {
    mRequested = type;
    ClearCurrentController();
    mScroll = 0.0f;  // a fresh camera starts at its own distance
    auto it = mControllers.find(type);
    if (it == mControllers.end()) return;
    currentController = it->second.get();
    currentController->Init();
}

void CameraManager::NextController() {
    if (!currentController) return;
    // Types run from 0 to 4, so after the menu camera (4) comes 5 % 5 = 0, the chase camera. If
    // the next type isn't registered, no controller stays current and further calls do nothing.
    int next =
        (static_cast<int>(currentController->GetControllerType()) + 1) % CameraController::COUNT;
    SetController(static_cast<CameraController::ControllerType>(next));
}

void CameraManager::ClearCurrentController() {
    if (!currentController) return;
    CameraController* c = currentController;
    // Cleared before Deinit runs, so a nested call from there finds nothing to stop.
    currentController = nullptr;
    c->Deinit();
}

CameraController* CameraManager::GetController(CameraController::ControllerType type) const {
    auto it = mControllers.find(type);
    return it == mControllers.end() ? nullptr : it->second.get();
}

CameraEffect* CameraManager::GetEffect(CameraEffect::EffectType type) const {
    auto it = mEffects.find(type);
    return it == mEffects.end() ? nullptr : it->second.get();
}

void CameraManager::ApplyEffect(CameraEffect::EffectType type, float time, float power) {
    if (CameraEffect* e = GetEffect(type)) e->Play(time, power);
}

void CameraManager::gatherScroll() {
    long long frame = eng::Time::frameCount();
    // With a wheel movement of 0.1 and three physics steps in a frame, the first step adds 0.1 and
    // the others return here. A frame without steps gathers in Update, and the amount waits for
    // the next taker.
    if (frame == mScrollFrame) return;
    mScrollFrame = frame;
    CameraInput in;
    mFeed->GetCameraInput(in);
    mScroll += in.dmz;
}

float CameraManager::TakeScroll() {
    gatherScroll();
    float s = mScroll;
    mScroll = 0.0f;
    return s;
}

void CameraManager::Update() {
    gatherScroll();
    if (currentController) currentController->Update();
    for (auto& [type, e] : mEffects) e->Update();
}

void CameraManager::FixedUpdate() {
    gatherScroll();
    if (currentController) currentController->FixedUpdate();
}

void CameraManager::ExplosionShakeCam(const eng::Vec3& /*position*/, float /*radius*/,
                                      float /*time*/, float /*power*/) {}

}  // namespace game
