// Cost of one frame of the loop with many trivial components (no systems).
#include <benchmark/benchmark.h>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace {
class Trivial : public eng::Component {
  public:
    int n = 0;
    void fixedUpdate() override { ++n; }
    void update() override { ++n; }
    void lateUpdate() override { ++n; }
};

void BM_FrameWithTrivialComponents(benchmark::State& state) {
    eng::Log::setQuiet(true);
    eng::Engine::shutdown();
    eng::Engine::init();
    const int count = static_cast<int>(state.range(0));
    // Half of them one level down, as in a real scene tree.
    eng::SceneObject* parent = nullptr;
    for (int i = 0; i < count; ++i) {
        eng::SceneObject* o = eng::SceneObject::create("T", (i % 2) ? parent : nullptr);
        if (!(i % 2)) parent = o;
        o->addComponent<Trivial>();
    }
    eng::Engine::runFrame(1.0f / 50.0f);                       // starts them all
    for (auto _ : state) eng::Engine::runFrame(1.0f / 50.0f);  // one fixed step per frame
    state.counters["components"] = count;
    eng::Engine::shutdown();
}
BENCHMARK(BM_FrameWithTrivialComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);
}  // namespace

namespace {
// Tearing down a scene: what a scene load pays before building the next one.
void BM_SceneTeardown(benchmark::State& state) {
    eng::Log::setQuiet(true);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        eng::Engine::shutdown();
        eng::Engine::init();
        for (int r = 0; r < count / 10; ++r) {
            eng::SceneObject* root = eng::SceneObject::create("Block");
            root->addComponent<Trivial>();
            for (int i = 0; i < 9; ++i)
                eng::SceneObject::create("Prop", root)->addComponent<Trivial>();
        }
        state.ResumeTiming();
        eng::World::get().destroyForSceneLoad();
    }
    state.counters["objects"] = count;
    eng::Engine::shutdown();
}
BENCHMARK(BM_SceneTeardown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
}  // namespace
