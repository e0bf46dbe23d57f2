// PlayerCar effects: skid marks, tyre smoke, squeal, engine pitch and backfire.
// The full effects pass comes with the skid-mark mesh; until then the engine
// pitch follows the engine speed so the car sounds alive.
#include <algorithm>

#include "engine/audio/audio_source.h"
#include "game/vehicles/player_car.h"

namespace game {

void PlayerCar::visualUpdate() {}

void PlayerCar::engineSoundUpdate() {
    if (!mEngineSnd) return;
    // refRpm plays at pitch 1.6.
    mEngineSnd->pitch = std::max(0.05f, curRpm / refRpm * 1.6f);
}

void PlayerCar::muzzleUpdate() {}

}  // namespace game
