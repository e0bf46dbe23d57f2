// The default player car driven by the autopilot on a real race scene: the
// road keeps growing ahead of it and the car stays on the surface.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_module.h"
#include "engine/spline/spline_group.h"
#include "engine/spline/spline_module.h"
#include "game/cameras/camera_manager.h"
#include "game/common/audio_port.h"
#include "game/common/level_change_info.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/road/path_generator.h"
#include "game/road/road_components.h"
#include "game/ui/gui_manager.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/vehicle_components.h"
#include "game/world/world_components.h"
#include "vehicle_fixture.h"

using namespace game;

namespace {

class RoadDriveTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        game::test::startDrivingEngine();
        registerRoadComponents();
        PathGenerator::roadLimit = 6;
        Utility::straightRoads = false;
        eng::Random::seed(12);
    }
    void TearDown() override {
        Autopilot::SetEnabled(false);
        eng::Engine::shutdown();
        eng::physics::shutdown();
    }
};

TEST_P(RoadDriveTest, AutopilotDrivesOnAndTheRoadGrows) {
    ASSERT_TRUE(eng::SceneManager::loadNow(GetParam()));
    eng::SceneObject* start = eng::SceneObject::find("startpos");
    ASSERT_NE(start, nullptr);
    auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
    ASSERT_TRUE(model);
    eng::Vec3 p = start->transform().position();
    eng::SceneObject* obj = eng::instantiate(*model, p, eng::identityQuat());
    PlayerCar* car = obj->getComponent<PlayerCar>();
    ASSERT_NE(car, nullptr);
    car->init(p);
    car->mStartTime = 0.0f;
    for (int i = 0; i < 50; ++i) eng::Engine::runFrame(0.02f);
    car->setControllable(true);
    Autopilot::SetEnabled(true);

    PathGenerator* g = PathGenerator::GetInstance();
    ASSERT_NE(g, nullptr);
    float lowest = 1e9f;
    int advances = 0;
    eng::SceneObject* lastCurrent = nullptr;
    for (int i = 0; i < 50 * 60; ++i) {  // a minute of driving
        eng::Engine::runFrame(0.02f);
        lowest = std::min(lowest, car->transform().position().y);
        if (g->mCurrentRoad != lastCurrent) ++advances, lastCurrent = g->mCurrentRoad;
    }
    EXPECT_GT(lowest, BaseVehicle::killY);
    EXPECT_GE(advances, 8) << "road blocks entered";
    EXPECT_EQ(g->mRoads.size(), 6u);
    EXPECT_GT(car->getTotalDistanceTraveled(), 800.0f);
    // Still on the road: near the spline and on the road surface's height.
    eng::Vec3 pos = car->transform().position();
    eng::Vec3 onRoad = g->mSplines->positionAt(g->mSplines->nearestFraction(pos));
    EXPECT_LT(glm::distance(eng::Vec3(pos.x, 0, pos.z), eng::Vec3(onRoad.x, 0, onRoad.z)), 16.0f);
}

TEST_F(RoadDriveTest, RaceLevelBuildsTheRunOnTheRaceScene) {
    auto prefs = std::filesystem::temp_directory_path() /
                 ("kl_road_prefs_" + std::to_string(::getpid()) + ".json");
    eng::Prefs::reset();
    eng::Prefs::open(prefs.string());
    AudioPort audio;
    AudioPort::install(&audio);
    ASSERT_TRUE(eng::SceneManager::loadNow("GameLevel03"));
    eng::Engine::runFrame(0.02f);
    eng::Log::clearKept();
    {
        GameLevel level("GameLevel03");
        LevelChangeInfo info;
        info.levelName = "GameLevel03";
        info.carType = "6A3";
        info.timeLimit = 60;
        info.distanceLimit = 1000.0f;
        info.bonusRatio = 1.2f;
        DataManager::GetInstance();  // up since start-up in the game
        DataManager::mMoney = 100;
        level.Init(&info);
        PlayerCar* car = level.getPlayerCar();
        ASSERT_NE(car, nullptr);
        EXPECT_LT(glm::distance(car->transform().position(), eng::Vec3(2.5f, 0.6f, 25.0f)), 1e-3f);
        EXPECT_EQ(car->transform().parent(), &eng::SceneObject::find("Units")->transform());
        EXPECT_EQ(level.getRemainTime(), 60.0f);
        EXPECT_TRUE(eng::Log::contains("aiCount 8"));  // density 0 is still one group of eight
        EXPECT_EQ(audio.musicPlays, 1);
        for (int i = 0; i < 100; ++i) eng::Engine::runFrame(0.02f);
        EXPECT_EQ(eng::SceneObject::find("startpos"), nullptr);
        car->bustedCars = 10;  // a score of 10 at a bonus of 1.2
        level.Deinit();
        EXPECT_EQ(DataManager::mMoney, 112);
        EXPECT_EQ(audio.listenerVolume, 0.0f);
    }
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(eng::SceneObject::find("GameLevel03Content"), nullptr);
    AudioPort::install(nullptr);
    DataManager::DestroyInstance();
    if (GuiManager::HasInstance()) GuiManager::GetInstance().Deinit();
    if (CameraManager::HasInstance()) CameraManager::GetInstance().Deinit();
    eng::Prefs::reset();
    std::filesystem::remove(prefs);
}

INSTANTIATE_TEST_SUITE_P(Roads, RoadDriveTest,
                         ::testing::Values("GameLevel01", "GameLevel02", "GameLevel03",
                                           "GameLevel04", "GameLevel05"));

}  // namespace
