#pragma once
// Entry point of the game core for the application.
namespace game {

/// Registers "GameManager" and "CurveSource" with the component registry.
void registerCoreComponents();

}  // namespace game
