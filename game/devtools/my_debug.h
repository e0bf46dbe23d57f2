#pragma once
// Developer keys on the player's car: the numeric keypad pushes the body
// along the car's own axes (8/5 forward and back, 4/6 left and right) or the
// world's vertical (7 up, 1 down); 9 pulls it along the road through
// PlayerCar::debugForward. Disabled unless Utility::showStatics is set.
#include "engine/core/component.h"

namespace eng {
class RigidBody;
}

namespace game {

class PlayerCar;

class MyDebug : public eng::Component {
  public:
    MyDebug() = default;
    /// Copies the stored settings only.
    MyDebug(const MyDebug& other);

    /// Fields: "DebugForce" (newtons), "MaxSpeed" (km/h).
    void read(const eng::Json& fields) override;
    void start() override;
    void fixedUpdate() override;

    PlayerCar* Vehicle = nullptr;
    float DebugForce = 15000.0f;
    float MaxSpeed = 300.0f;
    eng::RigidBody* mBody = nullptr;
};

}  // namespace game
