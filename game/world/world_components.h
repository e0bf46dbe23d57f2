#pragma once
// Registers the component types of game/world with eng::ComponentRegistry.
namespace game {
void registerWorldComponents();
}
