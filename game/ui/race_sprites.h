#pragma once
// Sprites of the race screen made in code: the turn, wrong-way and crossing
// arrows ("Textures/left90", ...) and the HUD's own pictures ("Textures/hud_*").

namespace game {

/// Registers every race-screen sprite as a made resource (cheap: pixels are made on first load).
void registerRaceSprites();

}  // namespace game
