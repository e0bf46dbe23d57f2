#pragma once
// Registers the component types of game/vehicles with eng::ComponentRegistry.
namespace game {
void registerVehicleComponents();
}
