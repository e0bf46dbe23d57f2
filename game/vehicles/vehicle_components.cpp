#include "game/vehicles/vehicle_components.h"

#include "engine/core/component_registry.h"
#include "engine/core/layers.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/skidmark.h"
#include "game/vehicles/universal_wheel.h"

namespace game {

void registerVehicleComponents() {
    // The player's car reads one drive input per frame, gathered before the steps.
    DriveInput::install();
    // Vehicle bodies live on "carz"; naming it up front keeps its index the same in every run.
    eng::Layers::add("carz");
    eng::ComponentRegistry::add<UniversalWheel>("UniversalWheel");
    eng::ComponentRegistry::add<PlayerCar>("PlayerCar");
    eng::ComponentRegistry::add<Skidmark>("Skidmark");
}

}  // namespace game
