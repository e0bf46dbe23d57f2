#pragma once
// A figure walking back and forth across a crossing along its parent's x axis.
// A vehicle that drives into its trigger zone gets a death sound, a blood
// burst and a hidden figure for a second, after which the figure comes back
// at one end of its walk; the vehicle is told through hitPedestrian().
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class AudioClip;
class AudioSource;
class ParticleEmitter;
class SkinnedMeshRenderer;
class Transform;
}  // namespace eng

namespace game {

class Pedestrian : public eng::Component {
  public:
    Pedestrian() = default;
    /// Copies the settings; the links are bound again on the first frame.
    Pedestrian(const Pedestrian& o)
        : Component(o),
          speed(o.speed),
          deathSnd1(o.deathSnd1),
          deathSnd2(o.deathSnd2),
          deathSnd3(o.deathSnd3),
          walkDist(o.walkDist) {}

    /// Fields: "speed", "walkDist", "deathSnd1", "deathSnd2", "deathSnd3" (clip paths).
    void read(const eng::Json& j) override;
    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onTriggerEnter(eng::Collider& other) override;

    /// Hides the figure, waits 1 s, shows it again at one end of the walk.
    eng::Routine resetPos();
    /// The death sound for a draw r in [0, 75).
    const std::shared_ptr<eng::AudioClip>& soundFor(int r) const;

    float speed = 1.0f;
    std::shared_ptr<eng::AudioClip> deathSnd1, deathSnd2, deathSnd3;
    eng::SkinnedMeshRenderer* mRenderer = nullptr;
    eng::AudioSource* mSource = nullptr;
    eng::ParticleEmitter* mBlood = nullptr;
    eng::Transform* mTrans = nullptr;
    eng::Vec3 startPos{0.0f};
    float walkDist = 15.0f;
    float progress = 0.0f;
    float lastSin = 0.0f;
};

}  // namespace game
