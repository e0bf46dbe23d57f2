// PlayerCar contacts and recovery: hits, falling off the world, flips, the
// signal timer and the lamps. The recovery rules arrive with the contacts work;
// the lamps already follow the brake and reversing state.
#include "engine/core/log.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/universal_wheel.h"

namespace game {

void PlayerCar::onCollisionEnter(const eng::Collision&) {}

void PlayerCar::hitLastRoad() {}

void PlayerCar::setRideOnCars(bool enable) {
    for (int i = 0; i < 4; ++i)
        if (UniversalWheel* w = wheel(i)) w->setRideOnCars(enable);
}

void PlayerCar::checkOutOffWorld() {
    if (getPosition().y < killY) hitLastRoad();
}

void PlayerCar::checkFlipped() {}

void PlayerCar::updateLights() {
    if (!mRLL) return;
    const bool braking = mFL && mFL->axisBrake > 0.0f;
    showLight(0, 1, rearGear ? 3 : braking ? 2 : 1);
}

}  // namespace game
