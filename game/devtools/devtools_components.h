#pragma once

namespace game {

/// Registers "Statistics" and "MyDebug" (the player car models carry both).
void registerDevtoolsComponents();

}  // namespace game
