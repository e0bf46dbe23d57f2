#pragma once
// Decides which controller moves the main camera: one controller per type, one
// effect per type, at most one controller current. The race level routes its
// frame and step work here; the menu only places its camera once.
#include <map>
#include <memory>

#include "engine/core/math.h"
#include "game/cameras/camera_controller.h"
#include "game/cameras/camera_effect.h"
#include "game/cameras/camera_feed.h"

namespace eng {
class Transform;
}

namespace game {

class CameraManager {
  public:
    /// Built on first use; takes the main camera's placement into camTrans.
    static CameraManager& GetInstance();
    static bool HasInstance() { return mInstance != nullptr; }

    /// Builds and registers road, chase, orbit, free and menu controllers and the shake.
    void Init();
    /// Current controller's Deinit, every controller's and effect's Deinit, mInstance cleared.
    void Deinit();
    /// Replaces any controller of the same type.
    void RegisterController(std::unique_ptr<CameraController> controller);
    /// Replaces any effect of the same type.
    void RegisterEffect(std::unique_ptr<CameraEffect> effect);
    /// Deinit of the current controller, then Init of the one of `type` if registered
    /// (otherwise no controller is current).
    void SetController(CameraController::ControllerType type);
    /// Next type after the current one, wrapping; nothing without a current controller.
    void NextController();
    void ClearCurrentController();
    CameraController* GetCurrentController() const { return currentController; }
    CameraController* GetController(CameraController::ControllerType type) const;
    CameraEffect* GetEffect(CameraEffect::EffectType type) const;
    /// Play(time, power) of the effect registered under `type`, if any.
    void ApplyEffect(CameraEffect::EffectType type, float time, float power);
    /// Current controller's Update, then every effect's Update.
    void Update();
    /// Current controller's FixedUpdate.
    void FixedUpdate();
    /// Kept for callers; explosions do not shake the camera.
    void ExplosionShakeCam(const eng::Vec3& position, float radius, float time, float power);

    /// Where the controllers read the car and the controls (nullptr: the game's own).
    void SetFeed(CameraFeed* feed) { mFeed = feed ? feed : &mDefaultFeed; }
    CameraFeed& Feed() const { return *mFeed; }
    /// Wheel movement not yet applied by a controller. Gathered once per frame, so a
    /// notch counts once whether the frame ran zero, one or several physics steps.
    float TakeScroll();

    /// The main camera's placement (looked up again, so it follows scene changes); may be null.
    static eng::Transform* MainCameraTransform();

    static CameraManager* mInstance;
    /// The main camera's placement as last looked up (vehicles measure lamp distance from it).
    static eng::Transform* camTrans;
    std::map<CameraController::ControllerType, std::unique_ptr<CameraController>> mControllers;
    std::map<CameraEffect::EffectType, std::unique_ptr<CameraEffect>> mEffects;
    CameraController* currentController = nullptr;
    /// Last type asked for through SetController (kept even when none is registered).
    CameraController::ControllerType mRequested = CameraController::COUNT;

  private:
    CameraManager() = default;
    void gatherScroll();

    CameraFeed mDefaultFeed;
    CameraFeed* mFeed = &mDefaultFeed;
    float mScroll = 0.0f;
    long long mScrollFrame = -1;
};

}  // namespace game
