// Cost per frame of animated pedestrians (budget: 8 figures in 0.3 ms of CPU).
//  - BM_PedestrianWork/N: the figures' own work by hand (walk, clip sampling,
//    bone palette), allocations counted by a replaced operator new (target 0);
//  - BM_HeadlessFrame/N: a whole headless frame with N figures walking, their
//    trigger zones moved through the physics (N = 0 is the baseline);
//  - BM_RenderedFrameCpu/N: the same frame drawn by the GL backend (offscreen
//    EGL, 1280x720), time of the frame without the final wait for the GPU
//    (llvmpipe still waits for the shadow map before the main pass samples it).
// The figures are the race scene's own (assets/scenes/GameLevel01.json, 02).
//   build/bench/game/bench_pedestrians [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bench/support/counting_new.h"
#include "bench/support/gl_window.h"
#include "car_figures.h"
#include "engine/core/engine.h"
#include "engine/core/model.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "game/world/pedestrian.h"
#include "game/world/world_components.h"

namespace {

// The pedestrians of the crossings of the first two race scenes.
std::vector<nlohmann::json> sceneFigures() {
    std::vector<nlohmann::json> out;
    for (const char* level : {"GameLevel01", "GameLevel02", "GameLevel03"}) {
        std::ifstream f(std::string(KERBLINE_ASSET_DIR) + "/scenes/" + level + ".json");
        nlohmann::json doc = nlohmann::json::parse(f, nullptr, false);
        std::vector<const nlohmann::json*> stack;
        for (const auto& o : doc["objects"]) stack.push_back(&o);
        while (!stack.empty()) {
            const nlohmann::json* o = stack.back();
            stack.pop_back();
            if (o->value("name", "") == "crosswalk" && o->contains("children"))
                for (const auto& c : (*o)["children"]) {
                    // The crossing also holds its signal lamps: only the walkers.
                    const auto& comps = c.value("components", nlohmann::json::array());
                    for (const auto& k : comps)
                        if (k.value("type", "") == "Pedestrian") {
                            out.push_back(c);
                            break;
                        }
                }
            if (o->contains("children"))
                for (const auto& c : (*o)["children"]) stack.push_back(&c);
        }
    }
    return out;
}

struct Crossing {
    std::vector<game::Pedestrian*> peds;
    std::vector<eng::AnimationPlayer*> anims;
};

Crossing buildCrossing(int n) {
    Crossing c;
    static const std::vector<nlohmann::json> figures = sceneFigures();
    nlohmann::json root = {
        {"name", "crosswalk"}, {"position", {0, 0, 50}}, {"children", nlohmann::json::array()}};
    for (int i = 0; i < n && !figures.empty(); ++i) {
        nlohmann::json f = figures[size_t(i) % figures.size()];
        f["name"] = "Pedestrian" + std::to_string(i + 1);
        f["position"] = {0, 0, 47.6 + 0.6 * i - 50};
        root["children"].push_back(f);
    }
    eng::Model model(root);
    eng::SceneObject* cross = eng::instantiate(model);
    for (int i = 0; i < n; ++i)
        if (auto* p = cross->findChild("Pedestrian" + std::to_string(i + 1));
            p && p->getComponent<game::Pedestrian>()) {
            c.peds.push_back(p->getComponent<game::Pedestrian>());
            if (auto* a = p->findChild("Audience"))
                c.anims.push_back(a->getComponent<eng::AnimationPlayer>());
        }
    return c;
}

void startWorld() {
    game::bench::startWorld();
    game::registerWorldComponents();
    eng::Random::seed(3);
}

void BM_PedestrianWork(benchmark::State& state) {
    startWorld();
    Crossing c = buildCrossing(int(state.range(0)));
    for (int i = 0; i < 3; ++i) eng::Engine::runFrame(1.0f / 60.0f);  // start, bind
    for (auto* p : c.peds) p->setEnabled(false);
    for (auto* a : c.anims) a->setEnabled(false);
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        const long long before = bench_support::newCount();
        const auto t0 = std::chrono::steady_clock::now();
        for (auto* a : c.anims) a->advance(1.0f / 60.0f);
        for (auto* p : c.peds) p->lateUpdate();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += bench_support::newCount() - before;
        ++frames;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        eng::Engine::runFrame(1.0f / 60.0f);
    }
    state.counters["figures"] = double(c.peds.size());
    state.counters["allocs_per_frame"] = double(allocs) / double(frames ? frames : 1);
    game::bench::stopWorld();
}
BENCHMARK(BM_PedestrianWork)
    ->Arg(8)
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_HeadlessFrame(benchmark::State& state) {
    startWorld();
    Crossing c = buildCrossing(int(state.range(0)));
    for (int i = 0; i < 3; ++i) eng::Engine::runFrame(1.0f / 60.0f);
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        const long long before = bench_support::newCount();
        eng::Engine::runFrame(1.0f / 60.0f);
        allocs += bench_support::newCount() - before;
        ++frames;
    }
    state.counters["figures"] = double(c.peds.size());
    state.counters["allocs_per_frame"] = double(allocs) / double(frames ? frames : 1);
    game::bench::stopWorld();
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(8)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_RenderedFrameCpu(benchmark::State& state) {
    if (!bench_support::openHiddenGlWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    startWorld();
    eng::render::install(true, 1280, 720);
    auto* cam = eng::SceneObject::create("Camera");
    cam->transform().setPosition({8, 2.2f, 38});
    cam->transform().setEulerAngles({6, -25, 0});
    cam->addComponent<eng::Camera>();
    auto* sun = eng::SceneObject::create("Sun");
    sun->transform().setEulerAngles({50, 30, 0});
    sun->addComponent<eng::Light>()->shadows =
        state.range(1) ? eng::ShadowType::Hard : eng::ShadowType::None;
    // A car-sized box on the road: the baseline has a shadow pass of its own, as a race does.
    auto* car = eng::SceneObject::create("Car");
    car->transform().setPosition({3, 0.7f, 44});
    eng::MeshBuilder mb;
    mb.addBox(eng::Vec3(0.0f), {1.8f, 1.4f, 4.2f});
    car->addComponent<eng::MeshRenderer>()->mesh = mb.build();
    Crossing c = buildCrossing(int(state.range(0)));
    if (std::getenv("KL_STATIC_FIGURES")) {
        for (auto* p : c.peds) {
            auto* a = p->sceneObject().findChild("Audience");
            auto* r = a->getComponent<eng::SkinnedMeshRenderer>();
            auto* mr = a->addComponent<eng::MeshRenderer>();
            auto m = std::make_shared<eng::Mesh>();
            m->positions = r->model()->mesh->positions;
            m->normals = r->model()->mesh->normals;
            m->colors = r->model()->mesh->colors;
            m->triangles = r->model()->mesh->triangles;
            m->recalculateBounds();
            mr->mesh = m;
            r->setEnabled(false);
        }
    }
    for (int i = 0; i < 5; ++i) eng::Engine::runFrame(1.0f / 60.0f);
    eng::Renderer::finish();
    int draws = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        eng::Engine::runFrame(1.0f / 60.0f);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        draws = eng::Renderer::stats().drawCalls;
        eng::Renderer::finish();  // the GPU's share stays out of the figure
    }
    state.counters["figures"] = double(c.peds.size());
    state.counters["draw_calls"] = draws;
    game::bench::stopWorld();
    eng::render::shutdown();
}
// Args: figures, shadows (hard, 1024) on or off.
BENCHMARK(BM_RenderedFrameCpu)
    ->Args({0, 0})
    ->Args({8, 0})
    ->Args({0, 1})
    ->Args({8, 1})
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
