/*
 * Defines the current-run source, null until one is registered.
 */
#include "game/vehicles/race_run.h"

namespace game {

RaceRun* (*RaceRun::sCurrent)() = nullptr;

}  // namespace game
