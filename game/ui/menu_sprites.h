#pragma once
// Pictures of the menu scene made in code: the fade's "Textures/black", the
// lock, rounded panel and button shapes, arrows, the credits logo and the
// advert picture ("Textures/menu_*").

namespace game {

/// Registers every menu picture as a made resource (pixels are made on first load).
void registerMenuSprites();

}  // namespace game
