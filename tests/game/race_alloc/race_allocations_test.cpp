// A running race allocates nothing: the real first road with High density
// two-way traffic, pedestrians and the autopilot at the wheel, headless, one
// fixed step per frame. Counted: every global operator new of this binary
// (bench/support/counting_new.cpp replaces it) and every block the physics
// library's pool takes from the heap.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/counting_new.h"
#include "bench/support/endless_race.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "game/common/audio_port.h"
#include "game/common/events.h"
#include "game/common/level_change_info.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/road/path_generator.h"
#include "game/road/road_components.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/player_car.h"
#include "game/world/ai_car.h"
#include "game/world/entity_manager.h"
#include "tests/support/game_headless.h"

namespace game {
namespace {

TEST(RaceAllocations, TrafficSpawnsParksAndFramesAllocateNothingOnceRunning) {
    const auto prefs = bench_support::startRaceGame("kl_race_allocs_");
    AudioPort audio;
    AudioPort::install(&audio);
    ASSERT_TRUE(eng::SceneManager::loadNow("GameLevel01"));
    eng::Engine::runFrame(0.02f);

    GameLevel level("GameLevel01");
    LevelChangeInfo info = bench_support::endlessRace(2, true);
    DataManager::GetInstance();
    level.Init(&info);
    PlayerCar* player = level.getPlayerCar();
    ASSERT_NE(player, nullptr);
    player->mStartTime = 0.0f;
    eng::Engine::runFrame(0.02f);
    player->setControllable(true);
    Autopilot::SetEnabled(true);
    // Stands in for the race screen's arrow, so the road publishes its turns.
    int turns = 0;
    const int listener = Events<NextTurnEvent>::subscribe([&](const NextTurnEvent&) {
        ++turns;
        return true;
    });

    std::vector<AICar*> cars;
    EntityManager* em = level.getEntityManager();
    for (int i = 1; i < em->getTotalVehicles(); ++i)
        if (auto* ai = dynamic_cast<AICar*>(em->getVehicle(i))) cars.push_back(ai);
    ASSERT_EQ(cars.size(), 24u);
    std::vector<char> was(cars.size(), 0);
    auto changes = [&] {
        int n = 0;
        for (size_t i = 0; i < cars.size(); ++i) {
            const char a = cars[i]->isActive() ? 1 : 0;
            n += a != was[i];
            was[i] = a;
        }
        return n;
    };

    // Warm-up: every road block, car and sound has been used once.
    const float dt = eng::Time::fixedDeltaTime();
    for (int i = 0; i < 1500; ++i) {
        eng::Engine::runFrame(dt);
        level.Update();
    }
    changes();
    const float startDistance = player->getTotalDistanceTraveled();
    int spawnsAndParks = 0;
    // Bullet's memory goes through the counted pool: a block too large to keep
    // is counted as it goes to the heap.
    const long long beforeLarge = eng::Physics::heapAllocations();
    btAlignedFree(btAlignedAlloc(1 << 20, 16));
    EXPECT_EQ(eng::Physics::heapAllocations(), beforeLarge + 1);
    const long long news = bench_support::newCount();
    const long long blocks = eng::Physics::heapAllocations();
    for (int i = 0; i < 2500; ++i) {
        eng::Engine::runFrame(dt);
        level.Update();
        spawnsAndParks += changes();
    }
    const long long allocations = bench_support::newCount() - news;
    const long long physicsBlocks = eng::Physics::heapAllocations() - blocks;
    // The window saw the road advance and the traffic turn over.
    EXPECT_GT(player->getTotalDistanceTraveled() - startDistance, 500.0f);
    EXPECT_GT(spawnsAndParks, 20);
    EXPECT_GT(turns, 5);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(physicsBlocks, 0);

    Events<NextTurnEvent>::unsubscribe(listener);
    level.Deinit();
    AudioPort::install(nullptr);
    test::stopGameHeadless();
    std::filesystem::remove(prefs);
}

}  // namespace
}  // namespace game
