// The race level's traffic pool over long headless runs on the real race
// scenes and traffic models, driven by the autopilot: every car parked or in
// play, counters that match the road, spawns clear of other vehicles, nothing
// left below the world, busted cars counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/cameras/camera_manager.h"
#include "game/common/audio_port.h"
#include "game/common/level_change_info.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/road/followers.h"
#include "game/road/path_generator.h"
#include "game/road/road_components.h"
#include "game/ui/gui_manager.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/player_car.h"
#include "game/world/ai_car.h"
#include "game/world/entity_manager.h"
#include "vehicle_fixture.h"

using namespace game;

namespace {

// One parameter set for a run. The pool holds 8 * (density + 1) cars, so densities 0, 1 and 2 give
// 8, 16 and 24, and seconds is simulated time, not wall time.
struct PoolRun {
    const char* scene;
    int density;
    bool twoWay;
    float seconds;
};

class TrafficPoolTest : public ::testing::TestWithParam<PoolRun> {
  protected:
    // The road and traffic settings are statics that outlive a test, so each is set again here
    // before a scene loads.
    void SetUp() override {
        test::startDrivingEngine();
        registerRoadComponents();
        PathGenerator::roadLimit = 6;
        Utility::straightRoads = false;
        Utility::noAI = false;
        // A fixed seed makes the engine's random draws start from the same point for every
        // parameter set.
        eng::Random::seed(21);
        // The process id in the file name keeps test processes that run side by side from sharing
        // one prefs file.
        mPrefs = std::filesystem::temp_directory_path() /
                 ("kl_pool_prefs_" + std::to_string(::getpid()) + ".json");
        eng::Prefs::reset();
        eng::Prefs::open(mPrefs.string());
        AudioPort::install(&mAudio);
    }
    // The autopilot switch is static and would carry over into the next test. The HasInstance
    // checks keep the teardown from creating a manager that a run cut short by an ASSERT never
    // needed. The engine goes down before the physics it was stepping.
    void TearDown() override {
        Autopilot::SetEnabled(false);
        AudioPort::install(nullptr);
        DataManager::DestroyInstance();
        if (GuiManager::HasInstance()) GuiManager::GetInstance().Deinit();
        if (CameraManager::HasInstance()) CameraManager::GetInstance().Deinit();
        eng::Prefs::reset();
        std::filesystem::remove(mPrefs);
        eng::Engine::shutdown();
        eng::physics::shutdown();
    }

    std::filesystem::path mPrefs;
    // Installed by address, so it must outlive its use: TearDown installs null before the fixture
    // and this member are destroyed.
    AudioPort mAudio;
};

TEST_P(TrafficPoolTest, EveryCarIsParkedOrInPlayAndTheCountersMatchTheRoad) {
    const PoolRun run = GetParam();
    ASSERT_TRUE(eng::SceneManager::loadNow(run.scene));
    eng::Engine::runFrame(0.02f);
    GameLevel level(run.scene);
    LevelChangeInfo info;
    info.levelName = run.scene;
    info.carType = "5Golf";
    info.timeLimit = 600;
    info.distanceLimit = 1000.0f;
    info.bonusRatio = 1.0f;
    info.aiCount = run.density;
    info.doubleWay = run.twoWay;
    // The result is dropped on purpose: the call is there so that the singleton exists before
    // level.Init runs.
    DataManager::GetInstance();
    level.Init(&info);
    PlayerCar* player = level.getPlayerCar();
    ASSERT_NE(player, nullptr);
    EntityManager* em = level.getEntityManager();
    // Density 2 gives 8 * 3 = 24 traffic cars and 25 vehicles. The loop below finds the traffic at
    // indexes 1 to 24, which leaves index 0 for the one vehicle that is not traffic.
    const int pool = 8 * (run.density + 1);
    ASSERT_EQ(GameLevel::aiCount, pool);
    ASSERT_EQ(em->getTotalVehicles(), pool + 1);
    std::vector<AICar*> cars;
    for (int i = 1; i <= pool; ++i) {
        auto* ai = dynamic_cast<AICar*>(em->getVehicle(i));
        ASSERT_NE(ai, nullptr) << "vehicle " << i << " is no traffic car";
        cars.push_back(ai);
    }
    player->mStartTime = 0.0f;
    eng::Engine::runFrame(0.02f);
    // Shift the world every 250 m instead of every 3 km, so every run crosses
    // several shifts with the traffic in play.
    OriginFixer* fixer = player->getComponent<OriginFixer>();
    ASSERT_NE(fixer, nullptr);
    // The threshold is a squared distance: 250 m is stored as 62500.
    fixer->threshold = 250.0f * 250.0f;
    player->setControllable(true);
    Autopilot::SetEnabled(true);

    // The state each car had when it was last looked at. Comparing it with isActive() turns states
    // into events: false to true is a spawn, true to false a parking. It starts all false, so cars
    // already in play on the first frame count as spawns.
    std::vector<bool> wasActive(cars.size(), false);
    // Frames in a row that a car in play was below killY. One such frame passes, the second fails,
    // and a frame in play above the limit sets the count back to 0.
    std::vector<int> belowKill(cars.size(), 0);
    int spawns = 0, parks = 0, maxActive = 0, oncomingSeen = 0;
    // At 0.02 s a frame, 90 s makes 4500 frames.
    const int frames = static_cast<int>(run.seconds / 0.02f);
    for (int frame = 0; frame < frames; ++frame) {
        eng::Engine::runFrame(0.02f);
        level.Update();  // the game manager's per-frame call: counts the spawn cool-down down
        int active = 0, opposite = 0;
        for (size_t i = 0; i < cars.size(); ++i) {
            AICar* c = cars[i];
            const eng::Vec3 p = c->getPosition();
            if (c->isActive()) {
                ++active;
                if (c->oppositeWay) ++opposite;
                belowKill[i] = p.y < BaseVehicle::killY ? belowKill[i] + 1 : 0;
                ASSERT_LT(belowKill[i], 2) << "car " << i << " left in play below the world";
                if (!wasActive[i]) {
                    ++spawns;
                    // Placed where no other vehicle was within 15 m (others moved one step since).
                    for (size_t k = 0; k < cars.size(); ++k) {
                        // wasActive is updated as the outer loop goes, so for k < i it already
                        // holds this frame's state and for k > i still the last one's. When two
                        // cars spawn in the same frame, the lower index skips the pair and the
                        // higher one checks it, so the pair is tested once.
                        if (k != i && cars[k]->isActive() && wasActive[k]) {
                            // The 2 m below the 15 m rule allow for movement within the frame:
                            // closing 2 m in 0.02 s would take 100 m/s.
                            ASSERT_GT(glm::distance(p, cars[k]->getPosition()), 13.0f)
                                << "spawn of car " << i << " on top of car " << k << " at frame "
                                << frame;
                        }
                    }
                    ASSERT_GT(glm::distance(p, player->getPosition()), 13.0f)
                        << "spawn on the player, frame " << frame;
                }
            } else {
                // An exact comparison, so a world shift that moved parked cars along with the road
                // would fail here.
                ASSERT_EQ(p, BaseVehicle::carDeadPos)
                    << "car " << i << " out of play but not parked";
                ASSERT_TRUE(c->body()->isKinematic());
                for (eng::MeshRenderer* r : c->mRenderers) ASSERT_FALSE(r->enabled());
                ASSERT_FALSE(c->mFL->enabled());
                if (wasActive[i]) ++parks;
            }
            wasActive[i] = c->isActive();
        }
        // Both counters are compared with a fresh count over the cars on every frame, so a missed
        // or doubled update shows up in the frame where it happens.
        ASSERT_EQ(GameLevel::activeCount, active) << "frame " << frame;
        ASSERT_EQ(GameLevel::oppositeCount, opposite) << "frame " << frame;
        if (!run.twoWay) {
            ASSERT_EQ(opposite, 0);
        }
        maxActive = std::max(maxActive, active);
        oncomingSeen = std::max(oncomingSeen, opposite);
        ASSERT_EQ(em->getTotalVehicles(), pool + 1) << "the pool changed size";
    }
    // The same objects must still sit at the same indexes: cars are reused, not destroyed and
    // created again.
    for (size_t i = 0; i < cars.size(); ++i)
        EXPECT_EQ(em->getVehicle(static_cast<int>(i) + 1), cars[i]);
    EXPECT_GE(maxActive, pool / 2) << "traffic filled the road";
    if (run.twoWay) {
        EXPECT_GT(oncomingSeen, 0);
    }
    // With more spawns than cars, at least one car must have entered play twice: 25 spawns from a
    // pool of 24 cannot all be first entries.
    EXPECT_GT(spawns, pool) << "parked cars came back";
    EXPECT_GT(player->getTotalDistanceTraveled(), 300.0f) << "the player got through the traffic";
    // The shift is recognised by its log text, so rewording that message breaks this check.
    EXPECT_TRUE(eng::Log::contains("world origin fixed at ")) << "the world never shifted";
    // Cars left behind count; every busted car is a car that was parked.
    EXPECT_GT(player->getBustedCars(), 0);
    EXPECT_LE(player->getBustedCars(), parks);
    level.Deinit();
}

// Builds names such as GameLevel01_density2_twoWay. GoogleTest wants them unique within a suite
// instantiation and made of letters, digits and underscores. The run time is left out, so two runs
// that differ only in seconds would clash.
std::string runName(const ::testing::TestParamInfo<PoolRun>& i) {
    return std::string(i.param.scene) + "_density" + std::to_string(i.param.density) +
           (i.param.twoWay ? "_twoWay" : "_oneWay");
}

// One road with each density in both traffic modes, so pools of 8, 16 and 24 cars run with and
// without oncoming traffic.
INSTANTIATE_TEST_SUITE_P(Densities, TrafficPoolTest,
                         ::testing::Values(PoolRun{"GameLevel01", 0, false, 90.0f},
                                           PoolRun{"GameLevel01", 1, false, 90.0f},
                                           PoolRun{"GameLevel01", 2, false, 90.0f},
                                           PoolRun{"GameLevel01", 0, true, 90.0f},
                                           PoolRun{"GameLevel01", 1, true, 90.0f},
                                           PoolRun{"GameLevel01", 2, true, 90.0f}),
                         runName);
// Every road (6, 4 and 2 lanes); the two-lane road two-way has one lane per direction.
INSTANTIATE_TEST_SUITE_P(Roads, TrafficPoolTest,
                         ::testing::Values(PoolRun{"GameLevel02", 2, true, 60.0f},
                                           PoolRun{"GameLevel02", 2, false, 40.0f},
                                           PoolRun{"GameLevel03", 2, true, 40.0f},
                                           PoolRun{"GameLevel04", 2, true, 40.0f},
                                           PoolRun{"GameLevel05", 2, true, 40.0f}),
                         runName);

}  // namespace
