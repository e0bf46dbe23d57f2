#pragma once
// Factories that turn a car model into a live vehicle of one entity type.
#include "engine/core/math.h"

namespace eng {
class SceneObject;
class Model;
}  // namespace eng

namespace game {

class BaseVehicle;
class VehicleController;

/// A car model is either a loaded resource or a live object tree to copy.
struct EntityModel {
    const eng::Model* model = nullptr;
    const eng::SceneObject* object = nullptr;
    bool empty() const { return !model && !object; }
};

class EntityFactory {
  public:
    virtual ~EntityFactory() = default;
    /// Base: logs "EntityFactory" and the model, makes nothing.
    virtual BaseVehicle* CreateVehicle(EntityModel model, bool useGivenModelAsSeed,
                                       VehicleController* controller, const eng::Vec3& position);
};

class PlayerCarFactory : public EntityFactory {
  public:
    BaseVehicle* CreateVehicle(EntityModel model, bool useGivenModelAsSeed,
                               VehicleController* controller, const eng::Vec3& position) override;
};

class AICarFactory : public EntityFactory {
  public:
    BaseVehicle* CreateVehicle(EntityModel model, bool useGivenModelAsSeed,
                               VehicleController* controller, const eng::Vec3& position) override;
};

}  // namespace game
