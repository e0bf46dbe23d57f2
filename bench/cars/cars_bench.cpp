// Figures of the eleven player cars on flat ground, headless with real physics
// and fixed 0.02 s steps: top speed, 0-100 km/h, braking 100-0 km/h, and a
// held full-lock turn at 100 km/h (peak lateral g, peak body roll, whether the
// car stayed on its wheels). Prints a table and checks that the straight-line
// figures follow the rating order of the car selection screen.
//   bench_cars [CAR ...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "car_figures.h"
#include "engine/core/engine.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/universal_wheel.h"

using namespace game;

namespace {

struct Rating {
    const char* name;
    int acceleration, topspeed, braking, handling;
};

// The ratings the car selection screen shows, in catalogue order.
const Rating kRatings[] = {
    {"6A3", 30, 50, 40, 60},    {"2Pickup", 27, 40, 50, 40},    {"BTaxi", 36, 50, 73, 55},
    {"ASedan", 38, 55, 70, 60}, {"4Van", 42, 60, 68, 55},       {"9Police", 47, 65, 80, 65},
    {"8Coupe", 51, 68, 95, 70}, {"5Golf", 59, 73, 85, 80},      {"7Coupe", 67, 75, 95, 75},
    {"3PoliceCar", 81, 81, 90, 80}, {"1Sport", 100, 100, 90, 90},
};

struct Turn {
    float lateralG = 0.0f;  ///< mean cornering acceleration (speed x yaw rate) over the last 2 s
    float rollDeg = 0.0f;   ///< peak tilt of the body's up axis
    float slipDeg = 0.0f;   ///< peak angle between heading and travel (a spin shows here)
    float speedOut = 0.0f;  ///< km/h after the turn
    bool upright = true;
};

bool gTrace = false;
int gTraceEvery = 10;

void step() { eng::Engine::runFrame(eng::Time::fixedDeltaTime()); }

PlayerCar* placeCar(const std::string& name) {
    auto* ground = eng::SceneObject::create("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<eng::BoxCollider>()->setSize({4000, 1, 4000});
    auto model = eng::Resources::load<eng::Model>("Entity/" + name);
    if (!model) return nullptr;
    const eng::Vec3 pos(0, 0.05f, -1500.0f);
    PlayerCar* car = eng::instantiate(*model, pos, eng::Quat(1, 0, 0, 0))->getComponent<PlayerCar>();
    if (!car) return nullptr;
    car->init(pos);
    // The countdown runs as in a race: the start push rolls the car off, then it is controllable.
    for (int i = 0; i < 200 && !car->isControllable(); ++i) step();
    return car;
}

// Up to 100 km/h on the straight, then full right lock held for 4 s on the throttle.
Turn turnAt100(const std::string& name) {
    Turn t;
    bench::startWorld();
    PlayerCar* car = placeCar(name);
    if (!car) {
        bench::stopWorld();
        return t;
    }
    PlayerCar::iup = true;
    for (int i = 0; i < 3000 && car->getSpeed() < 100.0f; ++i) step();
    eng::RigidBody* body = car->body();
    PlayerCar::iright = true;
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < 200; ++i) {
        step();
        const eng::Vec3 v = body->velocity();
        const float speed = glm::length(v);
        if (i >= 100) {
            sum += speed * std::fabs(body->angularVelocity().y) / 9.81f;
            ++n;
        }
        const eng::Vec3 fwd = car->transform().forward();
        if (speed > 2.0f) {
            const float c = glm::dot(glm::normalize(eng::Vec3(v.x, 0, v.z)), glm::normalize(eng::Vec3(fwd.x, 0, fwd.z)));
            t.slipDeg = std::max(t.slipDeg, glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f))));
        }
        const eng::Vec3 up = car->transform().up();
        if (gTrace && i % gTraceEvery == 0)
            std::printf("  t=%.2f kmh=%.0f gear=%d steer=%.1f yaw=%.2f slip=%.0f up=%.2f comp=%.2f %.2f %.2f %.2f\n",
                        i * 0.02f, car->getSpeed(), car->curGear, car->csteer, body->angularVelocity().y, t.slipDeg,
                        up.y, car->mFL->Compression(), car->mFR->Compression(), car->mRL->Compression(),
                        car->mRR->Compression());
        const float tilt = glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
        t.rollDeg = std::max(t.rollDeg, tilt);
        if (up.y < 0.3f) t.upright = false;
    }
    t.lateralG = n ? sum / float(n) : 0.0f;
    t.speedOut = car->getSpeed();
    PlayerCar::iright = false;
    PlayerCar::iup = false;
    bench::stopWorld();
    return t;
}

struct Row {
    std::string name;
    float mass = 0, torque = 0;
    bench::CarFigures f;
    Turn turn;
};

// True when sorting by `rating` never puts a better-rated car behind a worse one on `figure`.
template <class R, class F>
bool ordered(const std::vector<Row>& rows, R rating, F better, std::string& why) {
    bool ok = true;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows.size(); ++j)
            if (rating(i) > rating(j) && !better(rows[i], rows[j])) {
                why += " " + rows[i].name + "<" + rows[j].name;
                ok = false;
            }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    gTrace = std::getenv("CARS_TRACE") != nullptr;
    if (gTrace) gTraceEvery = std::max(1, std::atoi(std::getenv("CARS_TRACE")));
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) names.push_back(argv[i]);
    if (names.empty())
        for (const Rating& r : kRatings) names.push_back(r.name);

    std::vector<Row> rows;
    for (const std::string& n : names) {
        Row r;
        r.name = n;
        r.f = bench::measureCar(n);
        r.turn = turnAt100(n);
        bench::startWorld();
        if (auto model = eng::Resources::load<eng::Model>("Entity/" + n)) {
            eng::SceneObject* o = eng::instantiate(*model, eng::Vec3(0.0f), eng::Quat(1, 0, 0, 0));
            if (auto* body = o->getComponent<eng::RigidBody>()) r.mass = body->mass();
            if (auto* car = o->getComponent<PlayerCar>()) r.torque = car->maxTork;
        }
        bench::stopWorld();
        rows.push_back(r);
    }

    std::printf("| car | mass kg | maxTork | top km/h | 0-100 s | 100-0 m | turn g | roll deg | slip deg | out km/h | upright |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %.0f | %.0f | %.1f | %.2f | %.1f | %.2f | %.1f | %.1f | %.0f | %s |\n", r.name.c_str(), r.mass, r.torque,
                    r.f.topSpeedKmh, r.f.zeroTo100s, r.f.brake100to0m, r.turn.lateralG, r.turn.rollDeg, r.turn.slipDeg, r.turn.speedOut,
                    r.f.ok && r.turn.upright ? "yes" : "NO");

    if (rows.size() != std::size(kRatings)) return 0;
    auto rate = [&](int Rating::*field) { return [field](size_t i) { return kRatings[i].*field; }; };
    std::string why;
    const bool acc = ordered(rows, rate(&Rating::acceleration),
                             [](const Row& a, const Row& b) { return a.f.zeroTo100s < b.f.zeroTo100s; }, why);
    std::printf("acceleration order (0-100): %s%s\n", acc ? "ok" : "BROKEN", why.c_str());
    why.clear();
    const bool top = ordered(rows, rate(&Rating::topspeed),
                             [](const Row& a, const Row& b) { return a.f.topSpeedKmh > b.f.topSpeedKmh; }, why);
    std::printf("top speed order: %s%s\n", top ? "ok" : "BROKEN", why.c_str());
    why.clear();
    const bool brk = ordered(rows, rate(&Rating::braking),
                             [](const Row& a, const Row& b) { return a.f.brake100to0m < b.f.brake100to0m; }, why);
    std::printf("braking order (100-0): %s%s\n", brk ? "ok" : "BROKEN", why.c_str());
    why.clear();
    const bool hnd = ordered(rows, rate(&Rating::handling),
                             [](const Row& a, const Row& b) { return a.turn.lateralG > b.turn.lateralG; }, why);
    std::printf("handling order (turn g): %s%s\n", hnd ? "ok" : "BROKEN", why.c_str());
    return 0;
}
