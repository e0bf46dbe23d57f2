// The player car's physics step: allocations per step (a replaced global
// operator new counts them; the target is zero) and time per step, split into
// the car and wheel work alone and the whole frame. Plus the straight-line
// figures of every car model present, for tuning the rating order.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/support/counting_new.h"
#include "car_figures.h"
#include "engine/core/engine.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/universal_wheel.h"

using namespace game;

namespace {

PlayerCar* drivingCar() {
    bench::makeStraightGround();
    auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
    if (!model) return nullptr;
    const eng::Vec3 pos(0, 0.05f, -7390.0f);
    auto* car = eng::instantiate(*model, pos, eng::Quat(1, 0, 0, 0))->getComponent<PlayerCar>();
    car->init(pos);
    for (int i = 0; i < 250; ++i)
        eng::Engine::runFrame(eng::Time::fixedDeltaTime());  // countdown and roll-off
    PlayerCar::iup = true;
    for (int i = 0; i < 100; ++i) eng::Engine::runFrame(eng::Time::fixedDeltaTime());
    return car;
}

// The car's and its wheels' step work, called by hand while the frame loop steps the world.
void BM_PlayerCarStepWork(benchmark::State& state) {
    bench::startWorld();
    PlayerCar* car = drivingCar();
    if (!car) {
        state.SkipWithError("Entity/PlayerCar missing");
        bench::stopWorld();
        return;
    }
    std::vector<eng::Component*> parts{car, car->mFL, car->mFR, car->mRL, car->mRR};
    for (auto* c : parts) c->setEnabled(false);
    long long allocs = 0, steps = 0;
    double carTime = 0.0;
    for (auto _ : state) {
        const long long before = bench_support::newCount();
        const auto t0 = std::chrono::steady_clock::now();
        parts[0]->fixedUpdate();
        const auto tc = std::chrono::steady_clock::now();
        for (size_t i = 1; i < parts.size(); ++i) parts[i]->fixedUpdate();
        const auto t1 = std::chrono::steady_clock::now();
        carTime += std::chrono::duration<double>(tc - t0).count();
        allocs += bench_support::newCount() - before;
        ++steps;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        eng::Engine::runFrame(eng::Time::fixedDeltaTime());
    }
    state.counters["allocs_per_step"] = double(allocs) / double(steps ? steps : 1);
    state.counters["kmh"] = car->getSpeed();
    bench::stopWorld();
}
// 60 s of driving: the ground is long enough for it.
BENCHMARK(BM_PlayerCarStepWork)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole headless frame of one physics step with the car driving.
void BM_PlayerCarFrame(benchmark::State& state) {
    bench::startWorld();
    PlayerCar* car = drivingCar();
    if (!car) {
        state.SkipWithError("Entity/PlayerCar missing");
        bench::stopWorld();
        return;
    }
    long long allocs = 0, steps = 0;
    for (auto _ : state) {
        const long long before = bench_support::newCount();
        eng::Engine::runFrame(eng::Time::fixedDeltaTime());
        allocs += bench_support::newCount() - before;
        ++steps;
    }
    state.counters["allocs_per_frame"] = double(allocs) / double(steps ? steps : 1);
    state.counters["kmh"] = car->getSpeed();
    bench::stopWorld();
}
BENCHMARK(BM_PlayerCarFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

const std::vector<std::string>& carNames() {
    static const std::vector<std::string> names{"PlayerCar", "6A3",    "2Pickup",    "BTaxi",
                                                "ASedan",    "4Van",   "9Police",    "8Coupe",
                                                "5Golf",     "7Coupe", "3PoliceCar", "1Sport"};
    return names;
}

// Top speed (90 s of full throttle), 0-100 km/h and braking 100-0 per car model.
void BM_CarFigures(benchmark::State& state) {
    const std::string& name = carNames()[size_t(state.range(0))];
    state.SetLabel(name);
    bench::CarFigures f;
    for (auto _ : state) f = bench::measureCar(name);
    if (!f.ok) {
        state.SkipWithError(("no model Entity/" + name).c_str());
        return;
    }
    state.counters["top_kmh"] = f.topSpeedKmh;
    state.counters["0_100_s"] = f.zeroTo100s;
    state.counters["brake_100_0_m"] = f.brake100to0m;
}
BENCHMARK(BM_CarFigures)->DenseRange(0, 11)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
