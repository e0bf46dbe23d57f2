#pragma once
// Base of the camera effects: started with Play, run every race frame after
// the current controller has placed the camera.
#include <cstdint>

namespace game {

class CameraEffect {
  public:
    enum EffectType : int32_t { ET_SHAKE = 0, ET_TILT = 1 };

    explicit CameraEffect(EffectType type) : mType(type) {}
    virtual ~CameraEffect() = default;
    virtual void Init() {}
    virtual void Deinit() {}
    virtual void Update() {}
    /// Starts (or restarts) the effect for `time` seconds at strength `power`.
    virtual void Play(float /*time*/, float /*power*/) {}
    EffectType GetEffectType() const { return mType; }

  protected:
    EffectType mType;
};

}  // namespace game
