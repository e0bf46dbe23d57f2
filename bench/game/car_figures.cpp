/*
 * Measures a car in two separate runs, one at full throttle and one braking, each in a fresh world
 * so that nothing carries over from the first to the second. A run starts the world, lays the
 * ground, places a settled car, then sets the static PlayerCar inputs and advances the engine one
 * fixed step at a time, reading the speed after each step. Those inputs outlive a world, so they
 * are cleared at both start and stop.
 */
#include "car_figures.h"

#include <cmath>

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_module.h"
#include "engine/spline/spline_module.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/universal_wheel.h"
#include "game/vehicles/vehicle_components.h"
#include "tests/support/game_headless.h"

namespace game::bench {

void makeStraightGround() {
    // Tiles of 400 m: Bullet's ray casts against one box kilometres long miss now and then.
    auto* root = eng::SceneObject::create("Ground");
    for (int k = 0; k < 40; ++k) {
        auto* o = eng::SceneObject::create("tile", root);
        // Tiles join without gaps: k = 0 is centred at -7800 and covers -8000 to -7600, k = 39
        // ends at 8000. Half the box height below zero puts the top at y = 0.
        o->transform().setPosition({0, -0.5f, -8000.0f + 400.0f * (static_cast<float>(k) + 0.5f)});
        o->addComponent<eng::BoxCollider>()->setSize({200, 1, 400});
    }
}

namespace {

// Near the low end of the ground, leaving 15390 m ahead for the run along +z.
constexpr float kStartZ = -7390.0f;

void step() { eng::Engine::runFrame(eng::Time::fixedDeltaTime()); }

// Needs a started world. Returns null if the model is missing or has no PlayerCar; the world is
// then still up and the caller must stop it.
PlayerCar* readyCar(const std::string& name) {
    makeStraightGround();
    auto model = eng::Resources::load<eng::Model>("Entity/" + name);
    if (!model) return nullptr;
    const eng::Vec3 pos(0, 0.05f, kStartZ);
    eng::SceneObject* obj = eng::instantiate(*model, pos, eng::Quat(1, 0, 0, 0));
    auto* car = obj->getComponent<PlayerCar>();
    if (!car) return nullptr;
    car->init(pos);
    step();  // set-up
    car->mStartTime = 0.0f;
    for (int i = 0; i < 50; ++i) step();  // settle on the springs
    car->setControllable(true);
    return car;
}

}  // namespace

void startWorld() {
    test::startGameHeadless();
    Autopilot::SetEnabled(false);
    PlayerCar::iup = PlayerCar::idown = PlayerCar::ileft = PlayerCar::iright = false;
    PlayerCar::isteer = 0.0f;
}

void stopWorld() {
    PlayerCar::iup = PlayerCar::idown = PlayerCar::ileft = PlayerCar::iright = false;
    test::stopGameHeadless();
}

CarFigures measureCar(const std::string& carName, float seconds) {
    CarFigures out;
    const float dt = eng::Time::fixedDeltaTime();
    const int n = static_cast<int>(seconds / dt);

    // Full throttle from standstill.
    startWorld();
    PlayerCar* car = readyCar(carName);
    if (!car) {
        stopWorld();
        return out;
    }
    PlayerCar::iup = true;
    for (int i = 0; i < n; ++i) {
        step();
        // Zero means "not reached yet", so only the first crossing is stored. Step i has already
        // run, hence i + 1: with 0.02 s steps, i = 249 gives 5 s.
        if (out.zeroTo100s == 0.0f && car->getSpeed() >= 100.0f) out.zeroTo100s = float(i + 1) * dt;
        out.topSpeedKmh = std::max(out.topSpeedKmh, car->getSpeed());
    }
    stopWorld();

    // Up to speed, then the brake from the moment it passes 100 km/h.
    startWorld();
    car = readyCar(carName);
    PlayerCar::iup = true;
    // Limits the run-up to n steps. A car that never gets to 101 km/h leaves guard equal to n,
    // which makes `ok` false below.
    int guard = 0;
    while (car->getSpeed() < 101.0f && ++guard < n) step();
    PlayerCar::iup = false;
    PlayerCar::idown = true;
    eng::Vec3 from(0.0f);
    bool braking = false;
    for (int i = 0; i < n; ++i) {
        step();
        // The run-up goes slightly past 100 so that this crossing happens under braking; the
        // position is latched once.
        if (!braking && car->getSpeed() <= 100.0f) {
            braking = true;
            from = car->getPosition();
        }
        // Stop before the held brake turns into reverse drive.
        if (braking && car->getSpeed() <= 0.5f) break;
    }
    out.brake100to0m = braking ? glm::length(car->getPosition() - from) : 0.0f;
    PlayerCar::idown = false;
    out.ok = guard < n;
    stopWorld();
    return out;
}

}  // namespace game::bench
