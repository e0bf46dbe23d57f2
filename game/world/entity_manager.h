#pragma once
// Builds the vehicles of one run through a factory per entity type, numbers
// them in creation order and tears them all down at the end of the run.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/world/entity_factory.h"
#include "game/world/game_entity.h"
#include "game/world/vehicle_controller.h"

namespace game {

class EntityManager {
  public:
    /// Registers "PlayerCar" (ET_PLAYER) and "AICar" (ET_AICAR) with their default models.
    EntityManager();
    ~EntityManager();
    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    /// Loads "Entity/" + ename as the default model of `type` (null when missing).
    void registerEntity(const std::string& ename, GameEntity::EntityType type,
                        std::unique_ptr<EntityFactory> factory);
    /// New vehicle from `model` (copied), or from the type's default model when `model` is
    /// empty; null and "Vehicle type not Found!" for an unregistered type.
    BaseVehicle* addVehicle(GameEntity::EntityType type,
                            VehicleController::ControllerType controllerType, EntityModel model,
                            const eng::Vec3& position);
    BaseVehicle* addVehicle(GameEntity::EntityType type,
                            VehicleController::ControllerType controllerType,
                            const eng::Model* model, const eng::Vec3& position) {
        return addVehicle(type, controllerType, EntityModel{model, nullptr}, position);
    }
    int getTotalVehicles() const;
    BaseVehicle* getVehicle(int i) const;
    /// The BaseVehicle component on `obj` (null when it has none); does not consult the list.
    static BaseVehicle* getVehicle(const eng::SceneObject* obj);
    const eng::Model* getEntitySeed(GameEntity::EntityType type) const;
    GameEntity::EntityType getEntityTypeFromName(const std::string& uname) const;
    /// myUpdate() of every vehicle in list order.
    void Update();
    /// Drops the registrations and destroys every vehicle's object.
    void deinit();

    std::unique_ptr<std::vector<BaseVehicle*>> mVehicles;
    std::unique_ptr<std::map<GameEntity::EntityType, std::shared_ptr<eng::Model>>> mEntityModels;
    std::unique_ptr<std::map<std::string, GameEntity::EntityType>> mEntityTypeLookup;
    std::unique_ptr<std::map<GameEntity::EntityType, std::unique_ptr<EntityFactory>>> mFactories;
};

}  // namespace game
