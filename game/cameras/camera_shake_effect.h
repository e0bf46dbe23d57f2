#pragma once
// Jolts the main camera by a random offset each frame, the amplitude falling
// linearly from `strength` to zero over the shake's duration.
#include "engine/core/math.h"
#include "game/cameras/camera_effect.h"

namespace game {

class CameraShakeEffect : public CameraEffect {
  public:
    CameraShakeEffect() : CameraEffect(ET_SHAKE) {}
    void Init() override {}
    void Deinit() override {}
    void Update() override;
    /// Restarts the shake: `time` seconds, `power` metres at the start.
    void Play(float time, float power) override;
    bool isPlaying() const { return ctime > 0.0f; }

    float ctime = 0.0f;     ///< shake time left, 0 when idle
    float mtime = 0.0f;     ///< duration of the current shake
    float strength = 0.0f;  ///< amplitude at the start, metres

  private:
    // The last offset and where it left the camera: taken back next frame when
    // no controller has placed the camera since, so offsets never pile up.
    eng::Vec3 mOffset{0.0f};
    eng::Vec3 mShakenAt{0.0f};
    bool mApplied = false;
};

}  // namespace game
