// One physics step of a real race: the race level on GameLevel01 with High
// density two-way traffic (24 traffic cars on the engine's wheel colliders)
// and the player's car driven by the autopilot, headless. Each measured frame
// holds exactly one physics step; reports the median, mean and p95 frame time,
// the traffic in play, and heap allocations per step after warm-up (global
// operator new and what Bullet takes from the heap past its pool; the target is zero), split into
// steps where a car entered or left play and steps where none did.
//
//   bench_traffic_step [--warmup S] [--seconds S] [--one-way] [--density 0..2]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/support/counting_new.h"
#include "bench/support/endless_race.h"
#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_module.h"
#include "engine/spline/spline_module.h"
#include "game/common/audio_port.h"
#include "game/common/level_change_info.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/road/path_generator.h"
#include "game/road/road_components.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/vehicle_components.h"
#include "game/world/ai_car.h"
#include "game/world/entity_manager.h"
#include "game/world/world_components.h"
#include "tests/support/game_headless.h"

using namespace game;
using Clock = std::chrono::steady_clock;

namespace {
double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1,
                      static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}
}  // namespace

int main(int argc, char** argv) {
    double warmup = 60.0, seconds = 60.0;
    int density = 2;
    bool twoWay = true;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--warmup" && i + 1 < argc)
            warmup = std::atof(argv[++i]);
        else if (s == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (s == "--density" && i + 1 < argc)
            density = std::clamp(std::atoi(argv[++i]), 0, 2);
        else if (s == "--one-way")
            twoWay = false;
        else {
            std::fprintf(stderr,
                         "usage: bench_traffic_step [--warmup S] [--seconds S] [--one-way] "
                         "[--density 0..2]\n");
            return 2;
        }
    }
    const auto prefs = bench_support::startRaceGame("kl_step_prefs_");
    AudioPort audio;
    AudioPort::install(&audio);

    if (!eng::SceneManager::loadNow("GameLevel01")) {
        std::fprintf(stderr, "bench_traffic_step: GameLevel01 missing\n");
        return 1;
    }
    eng::Engine::runFrame(0.02f);
    GameLevel level("GameLevel01");
    LevelChangeInfo info = bench_support::endlessRace(density, twoWay);
    DataManager::GetInstance();
    level.Init(&info);
    PlayerCar* player = level.getPlayerCar();
    if (!player) {
        std::fprintf(stderr, "bench_traffic_step: no player car\n");
        return 1;
    }
    player->mStartTime = 0.0f;
    eng::Engine::runFrame(0.02f);
    player->setControllable(true);
    Autopilot::SetEnabled(true);
    EntityManager* em = level.getEntityManager();
    std::vector<AICar*> cars;
    for (int i = 1; i < em->getTotalVehicles(); ++i)
        if (auto* ai = dynamic_cast<AICar*>(em->getVehicle(i))) cars.push_back(ai);
    std::vector<char> was(cars.size(), 0);
    // Cars in play now, and how many entered or left play since the last call.
    auto inPlay = [&](int& changed) {
        int n = 0;
        changed = 0;
        for (size_t i = 0; i < cars.size(); ++i) {
            const char a = cars[i]->isActive() ? 1 : 0;
            n += a;
            changed += a != was[i];
            was[i] = a;
        }
        return n;
    };

    const float dt = eng::Time::fixedDeltaTime();  // one physics step per frame
    for (int i = 0; i < static_cast<int>(warmup / dt); ++i) {
        eng::Engine::runFrame(dt);
        level.Update();
    }
    const int frames = static_cast<int>(seconds / dt);
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    long long quietSteps = 0, quietAllocs = 0, busySteps = 0, busyAllocs = 0;
    long long activeSum = 0, pairSum = 0;
    int parkedOrSpawned = 0, changed = 0;
    inPlay(changed);
    const int bustedBefore = player->getBustedCars();
    for (int i = 0; i < frames; ++i) {
        const long long a0 = bench_support::newCount() + eng::Physics::heapAllocations();
        const Clock::time_point t0 = Clock::now();
        eng::Engine::runFrame(dt);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const long long allocs = bench_support::newCount() + eng::Physics::heapAllocations() - a0;
        level.Update();
        const int now = inPlay(changed);
        // A step where a car entered or left play changes Bullet's body list.
        if (changed > 0) {
            ++busySteps;
            busyAllocs += allocs;
        } else {
            ++quietSteps;
            quietAllocs += allocs;
        }
        parkedOrSpawned += changed;
        pairSum += eng::Physics::activePairCount();
        activeSum += now;
    }
    double sum = 0.0;
    for (double v : ms) sum += v;
    std::printf("scene           GameLevel01, density %d, %s, pool %d\n", density,
                twoWay ? "two-way" : "one-way", GameLevel::aiCount);
    std::printf("traffic         mean in play %.1f, %d cars entered or left play, %d busted\n",
                double(activeSum) / double(frames), parkedOrSpawned,
                player->getBustedCars() - bustedBefore);
    std::printf("touching pairs  %.1f per step (contacts and zones)\n",
                double(pairSum) / double(frames));
    std::printf(
        "step ms         median %.3f  mean %.3f  p95 %.3f  max %.3f  (%d steps after %.0f s "
        "warm-up)\n",
        pct(ms, 0.5), sum / double(ms.size()), pct(ms, 0.95), pct(ms, 1.0), frames, warmup);
    std::printf(
        "allocs/step     %.3f in steps without a spawn or park (%lld steps), %.3f around spawns "
        "and parks "
        "(%lld steps)\n",
        quietSteps ? double(quietAllocs) / double(quietSteps) : 0.0, quietSteps,
        busySteps ? double(busyAllocs) / double(busySteps) : 0.0, busySteps);
    level.Deinit();
    AudioPort::install(nullptr);
    test::stopGameHeadless();
    std::filesystem::remove(prefs);
    return 0;
}
