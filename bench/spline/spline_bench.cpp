// Nearest-fraction query on a road of six chained blocks (budget: 5 us per query).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_group.h"

using namespace eng;

namespace {

// Lays a block at the end of the chain so far, the way the road generator does:
// its origin at the previous exit, its points given in block space.
Spline* addBlock(SplineGroup& g, const std::vector<Vec3>& pts, float exitYaw, Vec3& at,
                 float& yaw) {
    SceneObject* b = SceneObject::create("Block");
    b->transform().setPositionAndRotation(at, euler(0, yaw, 0));
    for (size_t i = 0; i < pts.size(); ++i) {
        char n[24];
        // Zero padding keeps name order equal to point order: CP002 sorts before CP010, where CP2
        // would sort after CP10.
        std::snprintf(n, sizeof n, "CP%03zu", i);
        SceneObject::create(n, b)->transform().setLocalPosition(pts[i]);
    }
    Spline* s = SceneObject::create("spline", b)->addComponent<Spline>();
    // The exit goes through the block's own transform before yaw changes, so the turn applies from
    // the next block on. The first three blocks all have yaw 0: they start at z 0, 100 and 200,
    // and left90 then ends at (-70, 0, 270).
    at = b->transform().transformPoint(pts.back());
    yaw += exitYaw;
    g.append(s);
    return s;
}

struct Road {
    SplineGroup* group = nullptr;
    std::vector<Vec3> queries;
};

// Built once, on the first call, and shared by the three benchmarks. Each calls it before its
// timed loop, so engine start-up and road building stay out of the measurements.
Road& road() {
    static Road r = [] {
        Log::setQuiet(true);
        Engine::init();
        Road out;
        out.group = SceneObject::create("Track")->addComponent<SplineGroup>();
        Vec3 at{0.0f};
        float yaw = 0.0f;
        const std::vector<Vec3> straight{{0, 0, 0}, {0, 0, 50}, {0, 0, 100}};
        const std::vector<Vec3> left90{
            {0, 0, 0}, {-3.5f, 0, 39}, {-30.5f, 0, 66.25f}, {-70, 0, 70}};
        const std::vector<Vec3> right45{{0, 0, 0}, {2, 0, 25}, {10, 0, 48}, {24, 0, 66}};
        addBlock(*out.group, straight, 0, at, yaw);
        addBlock(*out.group, straight, 0, at, yaw);
        addBlock(*out.group, left90, -90, at, yaw);
        addBlock(*out.group, straight, 0, at, yaw);
        addBlock(*out.group, right45, 45, at, yaw);
        addBlock(*out.group, straight, 0, at, yaw);
        out.group->refresh();
        // Points scattered over the road and its lanes, fixed for every run.
        uint32_t h = 12345u;
        // Unsigned overflow wraps, which keeps the sequence repeatable. Dropping the low 8 bits
        // leaves 24, which a float holds exactly, so the result runs from 0 to just below 1.
        auto rnd = [&h] {
            h = h * 1664525u + 1013904223u;
            return static_cast<float>(h >> 8) / 16777216.0f;
        };
        for (int i = 0; i < 1024; ++i) {
            float f = rnd();
            Vec3 p = out.group->positionAt(f);
            Vec3 side = glm::cross(vec3::up, out.group->tangentAt(f));
            // Shifts the point sideways by a factor from -15 to just under 15, and up by less than
            // 2.
            out.queries.push_back(p + side * (rnd() * 30.0f - 15.0f) + Vec3(0, rnd() * 2.0f, 0));
        }
        return out;
    }();
    return r;
}

void BM_NearestFractionSixBlocks(benchmark::State& state) {
    Road& r = road();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.group->nearestFraction(r.queries[i]));
        // The mask works because road() makes 1024 queries, a power of two: 1023 + 1 = 1024, and
        // 1024 & 1023 = 0. Change both together.
        i = (i + 1) & 1023;
    }
    state.counters["road_m"] = r.group->length();
}
BENCHMARK(BM_NearestFractionSixBlocks);

void BM_PositionAtSixBlocks(benchmark::State& state) {
    Road& r = road();
    float f = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.group->positionAt(f));
        // About 1090 steps cover the road. Subtracting 1 instead of restarting at 0 keeps the
        // remainder, so the next lap samples slightly different fractions.
        f += 0.000917f;
        if (f > 1.0f) f -= 1.0f;
    }
}
BENCHMARK(BM_PositionAtSixBlocks);

void BM_RefreshSixBlocks(benchmark::State& state) {
    Road& r = road();
    // Nothing moves between calls, so this times a refresh of an unchanged road.
    for (auto _ : state) r.group->refresh();
}
BENCHMARK(BM_RefreshSixBlocks);

}  // namespace

BENCHMARK_MAIN();
