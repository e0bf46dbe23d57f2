// Figures of the player cars on flat ground, headless with real physics and
// fixed 0.02 s steps, each run after the car's own start countdown:
//   - top speed over 90 s of full throttle, and the time from standstill to 100 km/h;
//   - braking distance from 100 km/h to a stop with the brake held;
//   - a held full right turn at 100 km/h on the throttle for 4 s: mean sideways
//     acceleration of the path over its last 2 s, peak body tilt, peak slip angle, whether
//     the car stayed on its wheels;
//   - peak slip angle in a held full turn at 140 km/h (2 s) and in a full turn
//     with the brake held from 100 km/h (2 s): a spin shows as a large angle;
//   - peak tilt over a 2 m kicker at 100 km/h, through the flight and the landing.
// Prints a table and checks the figures against the rating order of the car
// selection screen.      bench_cars [CAR ...]      (CARS_TRACE=N prints every N steps)
//
// The ground is tiled from 50 m boxes: short wheel rays against one box several
// kilometres long miss now and then (the convex ray test loses precision).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game/car_figures.h"
#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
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

using namespace game;

namespace {

struct Rating {
    const char* name;
    int acceleration, topspeed, braking, handling;
};

// The ratings the car selection screen shows, in catalogue order.
const Rating kRatings[] = {
    {"6A3", 30, 50, 40, 60},        {"2Pickup", 27, 40, 50, 40},  {"BTaxi", 36, 50, 73, 55},
    {"ASedan", 38, 55, 70, 60},     {"4Van", 42, 60, 68, 55},     {"9Police", 47, 65, 80, 65},
    {"8Coupe", 51, 68, 95, 70},     {"5Golf", 59, 73, 85, 80},    {"7Coupe", 67, 75, 95, 75},
    {"3PoliceCar", 81, 81, 90, 80}, {"1Sport", 100, 100, 90, 90},
};

struct Figures {
    bool ok = false;
    float mass = 0.0f, torque = 0.0f;
    float topKmh = 0.0f, zeroTo100 = 0.0f, brakeM = 0.0f;
    float turnG = 0.0f, tiltDeg = 0.0f, slipDeg = 0.0f, turnOutKmh = 0.0f;
    float fastSlipDeg = 0.0f, trailSlipDeg = 0.0f, jumpTiltDeg = 0.0f;
    bool jumpOk = true;
    bool upright = true;
};

int gTraceEvery = 0;
const float kDt = 0.02f;

void step() { eng::Engine::runFrame(kDt); }

// The same headless world as the vehicle benchmark (its steps are kDt long).
using game::bench::startWorld;
using game::bench::stopWorld;

// Flat ground with its top at y = 0 over x in [x0, x1], z in [z0, z1].
void ground(float x0, float x1, float z0, float z1) {
    const float tile = 50.0f;
    for (float x = x0; x < x1; x += tile)
        for (float z = z0; z < z1; z += tile) {
            auto* g = eng::SceneObject::create("Ground");
            g->transform().setPosition({x + tile * 0.5f, -0.5f, z + tile * 0.5f});
            g->addComponent<eng::BoxCollider>()->setSize({tile, 1.0f, tile});
        }
}

void trace(const char* phase, int i, PlayerCar* car) {
    if (gTraceEvery <= 0 || i % gTraceEvery != 0) return;
    const eng::Vec3 up = car->transform().up();
    std::printf(
        "  %s t=%.2f kmh=%.1f gear=%d rpm=%.0f steer=%.1f yaw=%.2f up=%.2f y=%.3f comp=%.2f %.2f "
        "%.2f %.2f\n",
        phase, float(i) * kDt, car->getSpeed(), car->curGear, car->curRpm, car->csteer,
        car->body()->angularVelocity().y, up.y, car->transform().position().y,
        car->mFL->Compression(), car->mFR->Compression(), car->mRL->Compression(),
        car->mRR->Compression());
}

// The car at `z` on the centre line, its countdown run (the start push rolls it off), now
// controllable.
PlayerCar* placeCar(const std::string& name, float z, Figures* info = nullptr) {
    auto model = eng::Resources::load<eng::Model>("Entity/" + name);
    if (!model) return nullptr;
    const eng::Vec3 pos(0, 0.05f, z);
    eng::SceneObject* obj = eng::instantiate(*model, pos, eng::Quat(1, 0, 0, 0));
    PlayerCar* car = obj->getComponent<PlayerCar>();
    if (!car) return nullptr;
    car->init(pos);
    for (int i = 0; i < 400 && !car->isControllable(); ++i) {
        step();
        trace("count", i, car);
    }
    if (info) {
        info->mass = car->body()->mass();
        info->torque = car->maxTork;
    }
    return car->isControllable() ? car : nullptr;
}

bool tipped(PlayerCar* car) { return car->transform().up().y < 0.3f; }

struct Turn {
    float g = 0.0f, tiltDeg = 0.0f, slipDeg = 0.0f, outKmh = 0.0f;
    bool upright = true;
};

// Up to `kmh` on the straight, then full right lock for `steps` with the throttle or the brake
// held.
Turn turn(const std::string& name, float kmh, int steps, bool throttle, bool brake) {
    Turn t;
    startWorld();
    ground(-400, 400, -800, 400);
    PlayerCar* car = placeCar(name, -750.0f);
    if (!car) {
        stopWorld();
        return t;
    }
    PlayerCar::iup = true;
    for (int i = 0; i < int(90.0f / kDt) && car->getSpeed() < kmh; ++i) step();
    PlayerCar::iup = throttle;
    PlayerCar::idown = brake;
    eng::RigidBody* body = car->body();
    PlayerCar::iright = true;
    float sum = 0.0f;
    int samples = 0;
    eng::Vec3 lastV = body->velocity();
    for (int i = 0; i < steps; ++i) {
        step();
        trace("turn", i, car);
        const eng::Vec3 v = body->velocity();
        const float speed = glm::length(v);
        if (i >= steps / 2 && speed > 1.0f) {
            // Sideways part of the acceleration: how hard the path itself bends, slide or not.
            const eng::Vec3 a = (v - lastV) / kDt;
            const eng::Vec3 side = glm::normalize(glm::cross(eng::Vec3(0, 1, 0), v));
            sum += std::fabs(glm::dot(a, side)) / 9.81f;
            ++samples;
        }
        lastV = v;
        const eng::Vec3 fwd = car->transform().forward();
        if (speed > 2.0f && car->getSpeed() > 0.0f) {
            const float c = glm::dot(glm::normalize(eng::Vec3(v.x, 0, v.z)),
                                     glm::normalize(eng::Vec3(fwd.x, 0, fwd.z)));
            t.slipDeg = std::max(t.slipDeg, glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f))));
        }
        const eng::Vec3 up = car->transform().up();
        t.tiltDeg = std::max(t.tiltDeg, glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f))));
        if (tipped(car)) t.upright = false;
    }
    t.g = samples ? sum / float(samples) : 0.0f;
    t.outKmh = car->getSpeed();
    stopWorld();
    return t;
}

// Over a 2 m kicker at 100 km/h: peak tilt in the air and after landing, whether it lands on its
// wheels.
Turn jump(const std::string& name) {
    Turn t;
    startWorld();
    ground(-25, 25, -800, 600);
    // The kicker: a 15 m slab tilted up by 8 degrees on the flat, its top edge at z = 0 and 2 m
    // high.
    const float deg = 8.0f, len = 15.0f;
    const float rad = glm::radians(deg);
    auto* ramp = eng::SceneObject::create("Ramp");
    const eng::Vec3 topEdge(0.0f, len * std::sin(rad), 0.0f);
    const eng::Vec3 along(0.0f, std::sin(rad), std::cos(rad));
    const eng::Vec3 normal(0.0f, std::cos(rad), -std::sin(rad));
    ramp->transform().setPosition(topEdge - along * (len * 0.5f) - normal * 0.5f);
    ramp->transform().setEulerAngles(eng::Vec3(-deg, 0.0f, 0.0f));
    ramp->addComponent<eng::BoxCollider>()->setSize({8.0f, 1.0f, len});
    PlayerCar* car = placeCar(name, -700.0f);
    if (!car) {
        stopWorld();
        return t;
    }
    PlayerCar::iup = true;
    for (int i = 0; i < int(90.0f / kDt) && car->getSpeed() < 100.0f; ++i) step();
    PlayerCar::iup = false;
    // Hold 100 km/h up to the kicker.
    while (car->transform().position().z < -len) {
        PlayerCar::iup = car->getSpeed() < 100.0f;
        step();
    }
    PlayerCar::iup = true;
    for (int i = 0; i < 300; ++i) {
        step();
        trace("jump", i, car);
        const eng::Vec3 up = car->transform().up();
        t.tiltDeg = std::max(t.tiltDeg, glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f))));
        if (tipped(car)) t.upright = false;
    }
    t.outKmh = car->getSpeed();
    t.upright = t.upright && car->transform().position().y > -1.0f;
    stopWorld();
    return t;
}

Figures measure(const std::string& name) {
    Figures f;
    const int n90 = int(90.0f / kDt);

    // Full throttle from the line.
    startWorld();
    ground(-25, 25, -100, 8000);
    PlayerCar* car = placeCar(name, -50.0f, &f);
    if (!car) {
        stopWorld();
        return f;
    }
    // The countdown leaves the car rolling at the push speed: time 0-100 from a true standstill.
    PlayerCar::idown = true;
    for (int i = 0; i < 500 && (car->getSpeed() > 0.2f || car->rearGear); ++i) {
        step();
        if (car->getSpeed() <= 0.2f) break;
    }
    PlayerCar::idown = false;
    car->body()->setVelocity(eng::Vec3(0.0f));
    PlayerCar::iup = true;
    for (int i = 0; i < n90; ++i) {
        step();
        trace("run", i, car);
        if (f.zeroTo100 == 0.0f && car->getSpeed() >= 100.0f) f.zeroTo100 = float(i + 1) * kDt;
        f.topKmh = std::max(f.topKmh, car->getSpeed());
        if (tipped(car)) f.upright = false;
    }
    stopWorld();

    // Brake from 100 km/h.
    startWorld();
    ground(-25, 25, -100, 2000);
    car = placeCar(name, -50.0f);
    PlayerCar::iup = true;
    for (int i = 0; i < n90 && car->getSpeed() < 101.0f; ++i) step();
    PlayerCar::iup = false;
    PlayerCar::idown = true;
    eng::Vec3 from(0.0f);
    bool braking = false;
    for (int i = 0; i < n90; ++i) {
        step();
        trace("brake", i, car);
        if (!braking && car->getSpeed() <= 100.0f) {
            braking = true;
            from = car->transform().position();
        }
        if (braking && car->getSpeed() <= 0.5f) break;  // before the held brake turns into reverse
        if (tipped(car)) f.upright = false;
    }
    f.brakeM = braking ? glm::length(car->transform().position() - from) : 0.0f;
    stopWorld();

    // Held turn at 100 km/h on the throttle: the cornering figure.
    const Turn t = turn(name, 100.0f, 200, true, false);
    f.turnG = t.g;
    f.tiltDeg = t.tiltDeg;
    f.slipDeg = t.slipDeg;
    f.turnOutKmh = t.outKmh;
    f.upright = f.upright && t.upright;
    // Safety: a held turn at 140 km/h, and braking hard into a turn from 100 km/h.
    const Turn fast = turn(name, 140.0f, 100, true, false);
    const Turn trail = turn(name, 100.0f, 100, false, true);
    f.fastSlipDeg = fast.slipDeg;
    f.trailSlipDeg = trail.slipDeg;
    f.upright = f.upright && fast.upright && trail.upright;
    const Turn j = jump(name);
    f.jumpTiltDeg = j.tiltDeg;
    f.jumpOk = j.upright;
    f.ok = true;
    return f;
}

// Every pair with a strictly better rating must have the better figure.
template <class R, class B>
void checkOrder(const char* what, const std::vector<std::string>& names,
                const std::vector<Figures>& rows, R rating, B better) {
    std::string why;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows.size(); ++j)
            if (rating(i) > rating(j) && !better(rows[i], rows[j]))
                why += " " + names[i] + "<" + names[j];
    std::printf("%s: %s%s\n", what, why.empty() ? "ok" : "OUT OF ORDER", why.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* t = std::getenv("CARS_TRACE")) gTraceEvery = std::max(1, std::atoi(t));
    std::vector<std::string> names(argv + 1, argv + argc);
    const bool all = names.empty();
    if (all)
        for (const Rating& r : kRatings) names.push_back(r.name);

    std::vector<Figures> rows;
    for (const std::string& n : names) rows.push_back(measure(n));

    std::printf(
        "| car | mass kg | maxTork | top km/h | 0-100 s | 100-0 m | turn g | tilt deg | slip deg | "
        "out km/h | slip 140 | slip brake | jump tilt | upright |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Figures& r = rows[i];
        std::printf(
            "| %s | %.0f | %.0f | %.1f | %.2f | %.1f | %.2f | %.1f | %.1f | %.0f | %.1f | %.1f | "
            "%.1f | %s |\n",
            names[i].c_str(), r.mass, r.torque, r.topKmh, r.zeroTo100, r.brakeM, r.turnG, r.tiltDeg,
            r.slipDeg, r.turnOutKmh, r.fastSlipDeg, r.trailSlipDeg, r.jumpTiltDeg,
            r.ok && r.jumpOk && r.upright ? "yes" : "NO");
    }
    if (!all) return 0;
    auto rate = [](int Rating::*field) { return [field](size_t i) { return kRatings[i].*field; }; };
    checkOrder("acceleration (0-100)", names, rows, rate(&Rating::acceleration),
               [](const Figures& a, const Figures& b) { return a.zeroTo100 < b.zeroTo100; });
    checkOrder("top speed", names, rows, rate(&Rating::topspeed),
               [](const Figures& a, const Figures& b) { return a.topKmh > b.topKmh; });
    checkOrder("braking (100-0)", names, rows, rate(&Rating::braking),
               [](const Figures& a, const Figures& b) { return a.brakeM < b.brakeM; });
    checkOrder("handling (turn g)", names, rows, rate(&Rating::handling),
               [](const Figures& a, const Figures& b) { return a.turnG > b.turnG; });
    return 0;
}
