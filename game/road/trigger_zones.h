#pragma once
// Trigger-zone components of the road: each turns zone events of vehicles
// into calls on the vehicle or the road generator. The vehicle of a collider
// is the BaseVehicle on the collider's parent object.
#include "engine/core/component.h"

namespace eng {
class Collider;
class SceneObject;
}  // namespace eng

namespace game {

class BaseVehicle;
class PathGenerator;

/// The vehicle a collider belongs to (null for road, scenery, pedestrians).
BaseVehicle* vehicleOfCollider(const eng::Collider& c);
/// Puts a zone's object on the layer "roadZone", which ignores the default layer.
void useZoneLayer(eng::SceneObject& obj);

/// On the zone covering a road block (a child of the block).
class RoadCollision : public eng::Component {
  public:
    void awake() override;
    void start() override;
    void onTriggerEnter(eng::Collider& other) override;

    PathGenerator* mGenerator = nullptr;
    eng::SceneObject* po = nullptr;
};

/// On the two world-limit zones: traffic cars that enter leave play.
class LimitCollision : public eng::Component {
  public:
    /// Field: "isBack".
    void read(const eng::Json& fields) override;
    void awake() override;
    void onTriggerEnter(eng::Collider& other) override;

    bool isBack = false;
};

/// On the start area: traffic starts once the player's car has left it.
class StartRoadLeave : public eng::Component {
  public:
    void awake() override;
    /// Clears AICar::resetOk: no traffic until the player's car has left the area.
    void start() override;
    void onTriggerExit(eng::Collider& other) override;
};

}  // namespace game
