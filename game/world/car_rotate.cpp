/*
 * Scales the turn by frame time, so speed 30 gives 0.5 degrees in a 1/60 s frame.
 */
#include "game/world/car_rotate.h"

#include "engine/core/json_util.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace game {

void CarRotate::read(const eng::Json& fields) { eng::json::read(fields, "speed", speed); }

void CarRotate::update() {
    transform().rotate(eng::Vec3(0.0f, speed * eng::Time::deltaTime(), 0.0f), false);
}

}  // namespace game
