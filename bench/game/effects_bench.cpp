// The player car's driving effects per rendered frame with all four wheels
// marking and smoking (budget: 0.2 ms of CPU, no allocation): skid marks on
// the ten-per-second tick, squeal and smoke switching, engine pitch, backfire,
// the four smoke trails and the spark burst simulated, and the four skid-mark
// meshes refreshed after the frame. The car drives on flat ground in real
// frames; its effects work is disabled in the loop and called by hand, timed.
// BM_RenderedEffects: what they add to a drawn 1280x720 frame (KL_NO_SMOKE=1,
// KL_NO_SPARKS=1 leave a part out).
//   build/bench/game/bench_effects [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/counting_new.h"
#include "bench/support/gl_window.h"
#include "car_figures.h"
#include "engine/core/engine.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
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
        e->rate = 14.0f;
        e->lifetime = 1.2f;
        e->speed = 1.2f;
        e->spread = 35.0f;
        e->gravity = -0.5f;
        e->startSize = 0.6f;
        e->endSize = 2.0f;
        e->maxParticles = 24;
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

// What the effects add to a drawn frame (offscreen EGL, 1280x720, llvmpipe): the
// view behind a sliding car with its four marks full (128 sections each), four
// smoke trails at their steady particle count and a spark burst, against the
// same frame without them. Timed with the GPU's share (llvmpipe fills on the
// CPU, and smoke is overdraw). Arg: effects on (1) or off (0).
void BM_RenderedEffects(benchmark::State& state) {
    if (!bench_support::openHiddenGlWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    bench::startWorld();
    eng::render::install(true, 1280, 720);
    auto* cam = eng::SceneObject::create("Camera");
    cam->transform().setPosition({0, 3.0f, -7.0f});
    cam->transform().setEulerAngles({14, 0, 0});
    cam->addComponent<eng::Camera>();
    auto* sun = eng::SceneObject::create("Sun");
    sun->transform().setEulerAngles({50, 30, 0});
    sun->addComponent<eng::Light>()->shadows = eng::ShadowType::Hard;
    eng::MeshBuilder gb;
    gb.setColor(eng::Color(0.3f, 0.3f, 0.32f));
    gb.addPlane(eng::Vec3(0.0f), {40.0f, 200.0f});
    eng::SceneObject::create("Road")->addComponent<eng::MeshRenderer>()->mesh = gb.build();
    auto* car = eng::SceneObject::create("Car");
    car->transform().setPosition({0, 0.7f, 0});
    eng::MeshBuilder mb;
    mb.addBox(eng::Vec3(0.0f), {1.8f, 1.4f, 4.2f});
    car->addComponent<eng::MeshRenderer>()->mesh = mb.build();
    const bool on = state.range(0) != 0;
    if (on) {
        makeEffectObjects();
        auto mat = eng::Material::make(eng::Material::Shader::Transparent,
                                       eng::Color(0.03f, 0.03f, 0.03f, 0.9f));
        mat->doubleSided = true;
        const float wx[4] = {-0.75f, 0.75f, -0.75f, 0.75f}, wz[4] = {1.3f, 1.3f, -1.25f, -1.25f};
        int w = 0;
        for (const char* n : {"m1", "m2", "m3", "m4"}) {
            auto* m = eng::SceneObject::find(n)->getComponent<Skidmark>();
            m->skidmarksMaterial = mat;
            m->start();
            int last = -1;
            // A curving trail from behind the camera up to the wheel.
            for (int i = 0; i < Skidmark::MAX_MARKS; ++i) {
                const float t = float(i) / float(Skidmark::MAX_MARKS - 1);
                const eng::Vec3 p(wx[w] + 6.0f * (1 - t) * (1 - t), 0.0f, wz[w] - 60.0f * (1 - t));
                last = m->AddSkidMark(p, {0, 1, 0}, 0.5f, last);
            }
            ++w;
        }
        w = 0;
        for (const char* n : {"Smoke1", "Smoke2", "Smoke3", "Smoke4"}) {
            auto* o = eng::SceneObject::find(n);
            o->transform().setPosition({wx[w], 0.3f, wz[w]});
            o->transform().setEulerAngles({-50, 180, 0});
            auto* e = o->getComponent<eng::ParticleEmitter>();
            e->startColor = eng::Color(0.86f, 0.86f, 0.86f, 0.6f);
            e->endColor = eng::Color(0.86f, 0.86f, 0.86f, 0.0f);
            e->emitting = !std::getenv("KL_NO_SMOKE");
            e->play();
            ++w;
        }
    }
    // Two seconds: the smoke reaches its steady count.
    for (int i = 0; i < 120; ++i) eng::Engine::runFrame(1.0f / 60.0f);
    eng::Renderer::finish();
    int draws = 0, particles = 0;
    long long frames = 0;
    for (auto _ : state) {
        if (on && frames % 30 == 0 && !std::getenv("KL_NO_SPARKS")) {
            auto* b = eng::SceneObject::find("Burst")->getComponent<eng::ParticleEmitter>();
            b->transform().setPosition({0.9f, 0.5f, 2.0f});
            b->stop();
            b->play();
        }
        const auto t0 = std::chrono::steady_clock::now();
        eng::Engine::runFrame(1.0f / 60.0f);
        eng::Renderer::finish();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        draws = eng::Renderer::stats().drawCalls;
        particles = eng::Renderer::stats().particles;
        ++frames;
    }
    state.counters["draw_calls"] = draws;
    state.counters["particles"] = particles;
    bench::stopWorld();
    eng::render::shutdown();
}
BENCHMARK(BM_RenderedEffects)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
