#include "game/world/world_components.h"

#include "engine/core/component_registry.h"
#include "game/world/pedestrian.h"

namespace game {

// GameEntity and BaseVehicle are abstract bases in practice: models carry the
// concrete vehicles (registered by game/vehicles and the traffic code).
void registerWorldComponents() { eng::ComponentRegistry::add<Pedestrian>("Pedestrian"); }

}  // namespace game
