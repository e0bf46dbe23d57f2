#pragma once
// The world origin shifter and the two followers: the blob shadow under its
// car and the sky dome over the player's car.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/particle_emitter.h"

namespace eng {
class Transform;
}  // namespace eng

namespace game {

/// Moves the whole world back once the tracked car is more than 3 km out, so
/// single-precision positions stay accurate on the endless road.
class OriginFixer : public eng::Component {
  public:
    /// Field: "threshold" (squared metres).
    void read(const eng::Json& fields) override;
    void lateUpdate() override;
    /// Shifts every root object by -p (y ignored) and the world-space particles with them.
    void shiftWorld(const eng::Vec3& p);

    eng::Transform* vehicle = nullptr;
    float threshold = 9000000.0f;
    std::vector<eng::Particle> parts;
};

/// Keeps a flat object level under its parent, turning only with the parent's heading.
class PosKeeperBlob : public eng::Component {
  public:
    void start() override;
    void lateUpdate() override;

    eng::Transform* mTrans = nullptr;
    eng::Transform* mTarget = nullptr;
    eng::Vec3 mFirstDelta{0.0f};
};

/// Keeps the sky dome centred over the registered car at a fixed height.
class PosKeeperDome : public eng::Component {
  public:
    ~PosKeeperDome() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;
    /// Follows `car` (the player's car component) from now on, until the car's
    /// object is destroyed (the car leaves before the dome when a race ends).
    void registerPlayer(eng::Component* car);
    /// Called by the link on the car when the car goes.
    void targetGone();

    eng::Transform* mTrans = nullptr;
    eng::Transform* mTarget = nullptr;
    eng::Vec3 mFirstDelta{0.0f};

  private:
    void unlink();
    bool mHaveDelta = false;
    class TargetLink* mLink = nullptr;
};

/// Sits on the followed car's object and tells its dome when the car goes.
class TargetLink : public eng::Component {
  public:
    ~TargetLink() override;
    void onDestroy() override;
    PosKeeperDome* dome = nullptr;
};

}  // namespace game
