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
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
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
#include "game/vehicles/skidmark.h"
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

// The fast car brushing the desert road's right kerb (0.15 m high) at 215 km/h, a
// few degrees in: its wheels climb the kerb and the car stays on the ground; the
// body's bottom edge must not catch the kerb and throw the car into the air.
// From about 3 degrees in the car runs on past the pavement into the street lamps
// (0.35 m posts 4.4 m past the kerb) and the rocks of the desert: a head-on hit
// stops it, and is paid as a hit, but must not rear it up over its tail and throw
// it metres high (the hull's raked ends meet a post low, near the centre of mass).
TEST_F(RoadDriveTest, BrushingAKerbAtSpeedKeepsTheCarOnTheGround) {
    struct Case {
        float degrees, inset;  // heading into the kerb; start distance inside its face
        int maxFly;            // air time allowed, m (a rock jumped at speed is real air)
    };
    const Case cases[] = {{1.0f, 2.0f, 1},  {2.0f, 1.2f, 1}, {3.0f, 2.0f, 1}, {3.0f, 1.2f, 1},
                          {4.0f, 1.2f, 1},  {5.0f, 0.6f, 4}, {6.0f, 2.0f, 1}, {6.0f, 1.2f, 4},
                          {7.0f, 2.0f, 1},  {7.0f, 1.2f, 1}, {8.0f, 2.0f, 1}, {9.0f, 2.0f, 1},
                          {10.0f, 1.2f, 1}, {10.0f, 0.6f, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees in, from " << c.inset << " m");
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        Utility::straightRoads = true;
        ASSERT_TRUE(eng::SceneManager::loadNow("GameLevel03"));
        eng::SceneObject* start = eng::SceneObject::find("startpos");
        ASSERT_TRUE(start);
        for (int i = 0; i < 3; ++i) eng::Engine::runFrame(0.02f);
        PathGenerator* g = PathGenerator::GetInstance();
        ASSERT_TRUE(g && g->mSplines);
        float f = g->mSplines->nearestFraction(start->transform().position());
        eng::Vec3 a = g->mSplines->positionAt(f), b = g->mSplines->positionAt(f + 0.002f);
        eng::Vec3 ahead = eng::normalizeSafe(eng::Vec3(b.x - a.x, 0.0f, b.z - a.z));
        eng::Vec3 right = eng::normalizeSafe(glm::cross(eng::vec3::up, ahead));
        // Four 5 m lanes and a 1 m shoulder: the kerb's face is 11 m right of the centre.
        eng::Vec3 p = a + right * (11.0f - c.inset) + eng::Vec3(0.0f, 0.3f, 0.0f);
        auto model = eng::Resources::load<eng::Model>("Entity/1Sport");
        ASSERT_TRUE(model);
        eng::Quat q = glm::angleAxis(glm::radians(c.degrees), eng::vec3::up) *
                      glm::quatLookAt(-ahead, eng::vec3::up);
        PlayerCar* car = eng::instantiate(*model, p, q)->getComponent<PlayerCar>();
        ASSERT_TRUE(car);
        car->init(p);
        car->mStartTime = 0.0f;
        for (int i = 0; i < 30; ++i) eng::Engine::runFrame(0.02f);
        car->setControllable(true);
        car->body()->setVelocity(car->getRotation() * eng::Vec3(0.0f, 0.0f, 215.0f / 3.6f));
        const float y0 = car->getPosition().y;
        float rise = 0.0f, slowest = 1e9f, furthest = 0.0f;
        int fly = 0;
        PlayerCar::iup = true;
        for (int i = 0; i < 150; ++i) {
            eng::Engine::runFrame(0.02f);
            rise = std::max(rise, car->getPosition().y - y0);
            furthest = std::max(furthest, glm::dot(car->getPosition() - a, right));
            fly = std::max(fly, car->getCurrentFly());
            if (i > 5) slowest = std::min(slowest, glm::length(car->body()->velocity()) * 3.6f);
        }
        PlayerCar::iup = false;
        EXPECT_GT(furthest, 11.0f) << "went over the kerb";
        EXPECT_LT(rise, 0.6f) << "highest point above the start, m";
        EXPECT_LE(fly, c.maxFly) << "air time paid, m";
        if (slowest < 50.0f) {
            EXPECT_GT(car->getCurrentPenalty() + car->getTotalPenalty(), 0)
                << "stopped (" << slowest << " km/h) without a hit";
        }
    }
}

// The scene's effect objects as the car finds them: marks per wheel with their
// material, sparks, smoke per wheel.
TEST_P(RoadDriveTest, RaceSceneCarriesTheDrivingEffects) {
    ASSERT_TRUE(eng::SceneManager::loadNow(GetParam()));
    auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
    ASSERT_TRUE(model);
    eng::SceneObject* obj = eng::instantiate(*model, {2.5f, 0.6f, 25.0f}, eng::identityQuat());
    PlayerCar* car = obj->getComponent<PlayerCar>();
    car->init({2.5f, 0.6f, 25.0f});
    eng::Engine::runFrame(0.02f);
    for (Skidmark* m : {car->smarkFL, car->smarkFR, car->smarkRL, car->smarkRR}) {
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->skidmarksMaterial);
        EXPECT_EQ(m->skidmarksMaterial->shader, eng::Material::Shader::Transparent);
        EXPECT_TRUE(m->skidmarksMaterial->doubleSided);
        auto* mr = m->sceneObject().getComponent<eng::MeshRenderer>();
        ASSERT_TRUE(mr);
        EXPECT_EQ(mr->material, m->skidmarksMaterial);
    }
    ASSERT_TRUE(car->mBurst);
    EXPECT_GT(car->mBurst->stretch, 0.0f) << "sparks fly as streaks";
    EXPECT_GT(car->mBurst->burst, 0);
    for (eng::ParticleEmitter* e : {car->mSmokeFL, car->mSmokeFR, car->mSmokeRL, car->mSmokeRR}) {
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->isPlaying());
        EXPECT_FALSE(e->emitting) << "smoke only while a wheel marks";
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, RoadDriveTest,
                         ::testing::Values("GameLevel01", "GameLevel02", "GameLevel03",
                                           "GameLevel04", "GameLevel05"));

}  // namespace
