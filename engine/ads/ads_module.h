#pragma once
// Entry point of the local advertising service.
//
// install() makes the service and adds its engine system: every frame it
// advances the service by the real frame time after update() (finish callbacks
// arrive there, inside the frame loop), draws the banner and a showing video
// after every other overlay, and while a video shows puts a full-screen input
// blocker on top of the UI tree so the game's UI below cannot be clicked.
#include "engine/ads/ad_service.h"

namespace eng::ads {

/// Adds the system; `settings.enabled` false turns the service off (nothing becomes ready).
void install(const AdSettings& settings = {});
/// Removes the system and resets the service (pending callbacks are dropped).
void shutdown();
/// The game's advertising service (usable before install, but then never updated).
AdService& service();

}  // namespace eng::ads
