#pragma once
// A traffic car's sensor zone (a trigger child of the car): a vehicle that
// enters makes the car brake briefly and change lane; one that stays makes it
// change lane again every 3 s. The zone sits on its own layer that sees only
// the car layer, so road zones, scenery and pedestrians never reach it.
#include "engine/core/component.h"

namespace eng {
class Collider;
}

namespace game {

class AICar;
class BaseVehicle;

class CarCollision : public eng::Component {
  public:
    void awake() override;
    void start() override;
    void onTriggerEnter(eng::Collider& other) override;
    void onTriggerStay(eng::Collider& other) override;

    /// Puts `obj` on the sensor layer "carSensor" (made on first use).
    static void useSensorLayer(eng::SceneObject& obj);

    AICar* mOwner = nullptr;
    BaseVehicle* mLast = nullptr;
    float mLastStay = 0.0f;
};

}  // namespace game
