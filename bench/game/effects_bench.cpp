// The player car's driving effects per rendered frame with all four wheels
// marking and smoking (budget: 0.2 ms of CPU, no allocation): skid marks on
// the ten-per-second tick, squeal and smoke switching, engine pitch, backfire,
// the four smoke trails and the spark burst simulated, and the four skid-mark
// meshes refreshed after the frame. The car drives on flat ground in real
// frames; its effects work is disabled in the loop and called by hand, timed.
//   build/bench/game/bench_effects
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support/counting_new.h"
#include "car_figures.h"
#include "engine/core/engine.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "game/common/game_ticks.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/skidmark.h"

using namespace game;

namespace {

// The race scene's effect objects, with the scene's smoke and spark settings.
void makeEffectObjects() {
    auto* holder = eng::SceneObject::create("Skidmarks");
    for (const char* n : {"m1", "m2", "m3", "m4"}) {
        auto* o = eng::SceneObject::create(n, holder);
        o->addComponent<eng::MeshRenderer>();
        o->addComponent<Skidmark>()->skidmarksMaterial =
            eng::Material::make(eng::Material::Shader::Transparent);
    }
    for (const char* n : {"Smoke1", "Smoke2", "Smoke3", "Smoke4"}) {
        auto* e = eng::SceneObject::create(n)->addComponent<eng::ParticleEmitter>();
        e->playOnAwake = false;
        e->emitting = false;
        e->rate = 32.0f;
        e->lifetime = 1.8f;
        e->speed = 1.2f;
        e->spread = 35.0f;
        e->gravity = -0.5f;
        e->startSize = 0.8f;
        e->endSize = 3.6f;
        e->maxParticles = 64;
    }
    auto* b = eng::SceneObject::create("Burst")->addComponent<eng::ParticleEmitter>();
    b->playOnAwake = false;
    b->emitting = false;
    b->burst = 48;
    b->lifetime = 0.6f;
    b->speed = 7.0f;
    b->gravity = 14.0f;
    b->maxParticles = 96;
    b->stretch = 0.035f;
}

void BM_EffectsFrame(benchmark::State& state) {
    bench::startWorld();
    bench::makeStraightGround();
    makeEffectObjects();
    auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
    if (!model) {
        state.SkipWithError("Entity/PlayerCar missing");
        bench::stopWorld();
        return;
    }
    const eng::Vec3 pos(0, 0.05f, -7390.0f);
    auto* car = eng::instantiate(*model, pos, eng::Quat(1, 0, 0, 0))->getComponent<PlayerCar>();
    car->init(pos);
    const float dt = eng::Time::fixedDeltaTime();
    for (int i = 0; i < 250; ++i) eng::Engine::runFrame(dt);  // countdown and roll-off
    PlayerCar::iup = true;
    for (int i = 0; i < 100; ++i) eng::Engine::runFrame(dt);

    // The effects leave the frame loop; the car's step work stays in it (by hand).
    eng::ParticleEmitter* smokes[4] = {car->mSmokeFL, car->mSmokeFR, car->mSmokeRL, car->mSmokeRR};
    Skidmark* marks[4] = {car->smarkFL, car->smarkFR, car->smarkRL, car->smarkRR};
    for (auto* e : smokes) e->setEnabled(false);
    car->mBurst->setEnabled(false);
    for (auto* m : marks) m->setEnabled(false);
    car->setEnabled(false);

    long long allocs = 0, warmupAllocs = 0, frames = 0, hits = 0;
    int uploadsBefore = 0;
    for (auto* m : marks) uploadsBefore += m->uploads();
    eng::Collision hit;
    hit.relativeVelocity = {0.0f, 0.0f, 15.0f};
    hit.contactCount = 1;
    for (auto _ : state) {
        car->fixedUpdate();
        eng::Engine::runFrame(dt);
        // Every wheel slides; a hit every second sparks.
        car->slipFL = car->slipFR = car->slipRL = car->slipRR = 3.0f;
        const bool tick = frames % 5 == 0;
        const bool crash = frames % 50 == 0;
        hit.contacts[0].point = car->getPosition();

        const long long before = bench_support::newCount();
        const auto t0 = std::chrono::steady_clock::now();
        GameTicks::tick10 = tick;
        car->visualUpdate();
        car->engineSoundUpdate();
        car->muzzleUpdate();
        if (crash) car->onCollisionEnter(hit);
        for (auto* e : smokes) e->simulate(dt);
        car->mBurst->simulate(dt);
        for (auto* m : marks) m->lateUpdate();
        const auto t1 = std::chrono::steady_clock::now();
        GameTicks::tick10 = false;
        // The first squeal and the first hit sound set up their voices once.
        (frames < 50 ? warmupAllocs : allocs) += bench_support::newCount() - before;
        hits += crash;
        ++frames;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    int uploads = -uploadsBefore;
    for (auto* m : marks) uploads += m->uploads();
    int particles = car->mBurst->particleCount();
    for (auto* e : smokes) particles += e->particleCount();
    state.counters["allocs_per_frame"] = double(allocs) / double(frames > 50 ? frames - 50 : 1);
    state.counters["first_50_frames_allocs"] = double(warmupAllocs);
    state.counters["mesh_uploads_per_s"] = double(uploads) / (double(frames) * dt);
    state.counters["particles"] = particles;
    state.counters["kmh"] = car->getSpeed();
    state.counters["marking_wheels"] = (PlayerCar::skidFL != -1) + (PlayerCar::skidFR != -1) +
                                       (PlayerCar::skidRL != -1) + (PlayerCar::skidRR != -1);
    bench::stopWorld();
}
// 60 s of driving at 50 frames per second.
BENCHMARK(BM_EffectsFrame)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
