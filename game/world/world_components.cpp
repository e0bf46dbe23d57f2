#include "game/world/world_components.h"

namespace game {

// GameEntity and BaseVehicle are abstract bases in practice: models carry the
// concrete vehicles (registered by game/vehicles and the traffic code).
void registerWorldComponents() {}

}  // namespace game
