#include "game/world/world_components.h"

#include "engine/core/component_registry.h"
#include "game/world/ai_car.h"
#include "game/world/car_collision.h"
#include "game/world/pedestrian.h"

namespace game {

// GameEntity and BaseVehicle are bases only; models carry the concrete vehicles.
void registerWorldComponents() {
    eng::ComponentRegistry::add<AICar>("AICar");
    eng::ComponentRegistry::add<CarCollision>("CarCollision");
    eng::ComponentRegistry::add<Pedestrian>("Pedestrian");
}

}  // namespace game
