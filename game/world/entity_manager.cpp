/*
 * Keeps the run's vehicles in one list and builds them by entity type. registerEntity() fills
 * three maps, for default model, name and factory; addVehicle() reads the model and factory maps,
 * has the factory build the vehicle and appends the result. The list holds plain pointers to
 * components owned by their scene objects, so deinit() has to run to destroy those objects. After
 * it the lookups return null, ET_COUNT or 0.
 */
#include "game/world/entity_manager.h"

#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "game/world/base_vehicle.h"

namespace game {

EntityManager::EntityManager()
    : mVehicles(std::make_unique<std::vector<BaseVehicle*>>()),
      mEntityModels(
          std::make_unique<std::map<GameEntity::EntityType, std::shared_ptr<eng::Model>>>()),
      mEntityTypeLookup(std::make_unique<std::map<std::string, GameEntity::EntityType>>()),
      mFactories(
          std::make_unique<std::map<GameEntity::EntityType, std::unique_ptr<EntityFactory>>>()) {
    registerEntity("PlayerCar", GameEntity::ET_PLAYER, std::make_unique<PlayerCarFactory>());
    registerEntity("AICar", GameEntity::ET_AICAR, std::make_unique<AICarFactory>());
}

// Frees the containers only; vehicles still listed keep their scene objects.
EntityManager::~EntityManager() = default;

// Registering a type again replaces its model and factory. After deinit() the maps are gone and
// the call does nothing.
void EntityManager::registerEntity(const std::string& ename, GameEntity::EntityType type,
                                   std::unique_ptr<EntityFactory> factory) {
    if (!mEntityModels || !mEntityTypeLookup || !mFactories) return;
    // The type is registered even without its default model: a vehicle built from
    // an explicit model does not need it, and a missing one is stored as null.
    const std::string path = "Entity/" + ename;
    std::shared_ptr<eng::Model> model;
    if (eng::Resources::findFile(path, {".json"}))
        model = eng::Resources::load<eng::Model>(path);
    else
        eng::Log::warning("[world] default model " + path + " not found");
    (*mEntityModels)[type] = std::move(model);
    (*mEntityTypeLookup)[ename] = type;
    (*mFactories)[type] = std::move(factory);
}

BaseVehicle* EntityManager::addVehicle(GameEntity::EntityType type,
                                       VehicleController::ControllerType controllerType,
                                       EntityModel model, const eng::Vec3& position) {
    // Lives only until this function returns, so a factory must not keep the pointer.
    std::unique_ptr<VehicleController> controller = VehicleController::Create(controllerType);
    BaseVehicle* vehicle = nullptr;
    // The count() checks matter because operator[] would insert an empty entry for an unknown
    // type. They also stop a call after deinit() before mVehicles is used.
    if (mFactories && mEntityModels && mFactories->count(type) && mEntityModels->count(type)) {
        // A given model is copied, leaving the caller's object untouched. A default model that is
        // null stays empty, and the factory then returns null.
        const bool given = !model.empty();
        if (!given) model = EntityModel{(*mEntityModels)[type].get(), nullptr};
        vehicle = (*mFactories)[type]->CreateVehicle(model, given, controller.get(), position);
    } else {
        eng::Log::error("Vehicle type not Found!");
        return nullptr;
    }
    if (!vehicle) return nullptr;  // the factory logged why
    // The index is the size before the push: the first vehicle gets 0, the third 2. A failed build
    // returned earlier, so it leaves no gap.
    vehicle->setIndex(static_cast<int>(mVehicles->size()));
    mVehicles->push_back(vehicle);
    return vehicle;
}

int EntityManager::getTotalVehicles() const {
    return mVehicles ? static_cast<int>(mVehicles->size()) : 0;
}

BaseVehicle* EntityManager::getVehicle(int i) const {
    if (!mVehicles || i < 0 || i >= static_cast<int>(mVehicles->size())) return nullptr;
    return (*mVehicles)[static_cast<size_t>(i)];
}

BaseVehicle* EntityManager::getVehicle(const eng::SceneObject* obj) {
    return obj ? obj->getComponent<BaseVehicle>() : nullptr;
}

// Null means either an unregistered type or one whose default model was not found.
const eng::Model* EntityManager::getEntitySeed(GameEntity::EntityType type) const {
    if (!mEntityModels) return nullptr;
    auto it = mEntityModels->find(type);
    return it == mEntityModels->end() ? nullptr : it->second.get();
}

GameEntity::EntityType EntityManager::getEntityTypeFromName(const std::string& uname) const {
    if (!mEntityTypeLookup) return GameEntity::ET_COUNT;
    auto it = mEntityTypeLookup->find(uname);
    return it == mEntityTypeLookup->end() ? GameEntity::ET_COUNT : it->second;
}

// myUpdate() must not add vehicles: push_back may reallocate the list and break this loop.
void EntityManager::Update() {
    if (!mVehicles) return;
    for (BaseVehicle* v : *mVehicles)
        if (v) v->myUpdate();
}

// Can be called again, since each member is checked or simply reset. Each entry is cleared right
// after its vehicle's deinit(), so getVehicle(int) does not hand out a destroyed one while the
// rest are torn down.
void EntityManager::deinit() {
    mEntityModels.reset();
    mEntityTypeLookup.reset();
    mFactories.reset();
    if (mVehicles) {
        for (size_t i = 0; i < mVehicles->size(); ++i) {
            if ((*mVehicles)[i]) (*mVehicles)[i]->deinit();
            (*mVehicles)[i] = nullptr;
        }
        mVehicles.reset();
    }
}

}  // namespace game
