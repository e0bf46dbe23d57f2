// Player car contacts and recovery on real Bullet contacts: the penalty per
// contact kind, the recovery after a flip, a fall and a drive back, the ghost
// phase that lasts while traffic overlaps, the signal phases, the wrong way.
#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_material.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/mesh_renderer.h"
#include "game/common/utility.h"
#include "game/core/game_level.h"
#include "game/vehicles/race_run.h"
#include "game/world/ai_car.h"
#include "game/world/entity_manager.h"
#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

namespace {

class ContactsTest : public VehicleTest {
  protected:
    void SetUp() override {
        VehicleTest::SetUp();
        road = std::make_shared<eng::PhysicsMaterial>("roadmat", 0.6f, 0.0f);
        PlayerCar::roadSurface = road;
    }
    void TearDown() override {
        RaceRun::setCurrentSource(nullptr);
        sLevel = nullptr;
        if (level) level->mEntityManager->mVehicles->clear();
        level.reset();
        PlayerCar::roadSurface.reset();
        VehicleTest::TearDown();
    }
    // A car on a straight at 76 km/h, angled in by `yaw` degrees, and a lamp post of the
    // props' material 12 m ahead, `x` m off the car's centre line.
    static void carAtAPost(float x, float yaw, PlayerCar*& car, eng::SceneObject*& post) {
        auto mapMat = eng::Resources::load<eng::PhysicsMaterial>("Physics/mapmat");
        ASSERT_TRUE(mapMat);
        game::test::startDrivingEngine();
        ground();
        straightTrack(400.0f);
        car = readyCar();
        ASSERT_TRUE(car);
        post = eng::SceneObject::create("s0");
        post->transform().setPosition(
            {x + 12.0f * std::tan(glm::radians(yaw)), 4.5f, car->getPosition().z + 12.0f});
        auto* pc = post->addComponent<eng::BoxCollider>();
        pc->setSize({0.3f, 9.0f, 0.3f});
        pc->setSharedMaterial(mapMat);
        car->transform().setRotation(glm::angleAxis(glm::radians(yaw), eng::vec3::up));
        car->body()->setVelocity(car->getRotation() * eng::Vec3(0.0f, 0.0f, 76.0f / 3.6f));
    }
    /// Road-surface ground under a road running along +x from the origin.
    PlayerCar* carOnRoadAlongX() {
        // Tile edges away from where the car lies: each touched tile counts.
        eng::SceneObject* g = ground(800.0f, 800.0f, -50.0f, 50.0f);
        std::vector<eng::BoxCollider*> boxes;
        g->getComponentsInChildren(boxes);
        for (auto* b : boxes) b->setSharedMaterial(road);
        spline = track({{-300, 0, 0}, {0, 0, 0}, {300, 0, 0}});
        PlayerCar* car = readyCar();
        if (car) car->roadBlockChanged(eng::SceneObject::find("road0"));
        return car;
    }
    static eng::SceneObject* wall(const eng::Vec3& at, std::shared_ptr<eng::PhysicsMaterial> mat) {
        auto* o = eng::SceneObject::create("wall");
        o->transform().setPosition(at);
        auto* b = o->addComponent<eng::BoxCollider>();
        b->setSize({20.0f, 3.0f, 1.0f});
        b->setSharedMaterial(std::move(mat));
        return o;
    }
    /// A race level whose entity manager lists the player's car and then `traffic`.
    void raceWith(PlayerCar* car, std::vector<BaseVehicle*> traffic) {
        level = std::make_unique<GameLevel>("GameLevel01");
        level->mEntityManager = std::make_unique<EntityManager>();
        level->mEntityManager->mVehicles->push_back(car);
        for (BaseVehicle* v : traffic) level->mEntityManager->mVehicles->push_back(v);
        sLevel = level.get();
        RaceRun::setCurrentSource([]() -> RaceRun* { return sLevel; });
    }
    static AICar* parkedTraffic() {
        auto model = eng::Resources::load<eng::Model>("Entity/AICar");
        EXPECT_TRUE(model);
        if (!model) return nullptr;
        eng::SceneObject* obj =
            eng::instantiate(*model, BaseVehicle::carDeadPos, eng::identityQuat());
        auto* ai = obj->getComponent<AICar>();
        ai->init(BaseVehicle::carDeadPos);
        return ai;
    }
    static float yawForward(const PlayerCar& car, const eng::Vec3& dir) {
        return glm::dot(car.getRotation() * eng::vec3::forward, dir);
    }
    static float upness(const PlayerCar& car) {
        return glm::dot(car.getRotation() * eng::vec3::up, eng::vec3::up);
    }

    std::shared_ptr<eng::PhysicsMaterial> road;
    eng::SplineGroup* spline = nullptr;
    std::unique_ptr<GameLevel> level;
    static inline GameLevel* sLevel = nullptr;
};

TEST_F(ContactsTest, PenaltyPerContactKind) {
    struct Case {
        const char* what;
        bool roadMaterial;
        float speed;  // m/s into the wall
        int penalties;
    } cases[] = {
        {"a wall at 10 m/s", false, 10.0f, 1},
        {"road surface at 10 m/s", true, 10.0f, 0},
        {"a gentle touch at 0.5 m/s", false, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::test::startDrivingEngine();
        ground();
        straightTrack(400.0f);
        PlayerCar* car = readyCar(false);
        ASSERT_TRUE(car);
        wall({0.0f, 1.5f, car->getPosition().z + 4.0f}, c.roadMaterial ? road : nullptr);
        ASSERT_TRUE(car->mHitSound && car->mHitClip1 && car->mHitClip2);
        car->body()->setVelocity({0.0f, 0.0f, c.speed});
        bool sounded = false;
        for (int i = 0; i < 100; ++i) {
            steps(1);
            if (car->mHitSound->isPlaying()) {
                sounded = true;
                EXPECT_TRUE(car->mHitSound->clip() == car->mHitClip1 ||
                            car->mHitSound->clip() == car->mHitClip2);
                EXPECT_NEAR(car->mHitSound->volume, c.speed * 0.01f, 0.03f)
                    << "louder for harder hits";
                EXPECT_GE(car->mHitSound->pitch, 0.75f);
                EXPECT_LE(car->mHitSound->pitch, 1.25f);
            }
        }
        EXPECT_EQ(sounded, c.speed > 1.0f) << "every hit above 1 m/s sounds, road surface too";
        EXPECT_EQ(car->getCurrentPenalty() + car->getTotalPenalty(), c.penalties);
        EXPECT_LT(car->getPosition().z, 4.0f) << "the wall stops the car";
    }
}

TEST_F(ContactsTest, HitSoundSourceIsPositionalAndOnTheCar) {
    ground();
    PlayerCar* car = readyCar();
    ASSERT_TRUE(car && car->mHitSound);
    EXPECT_EQ(car->mHitSound->spatialBlend, 1.0f);
    EXPECT_EQ(car->mHitSound->dopplerLevel, 0.0f);
    EXPECT_EQ(car->mHitSound->minDistance, 5.0f);
    EXPECT_FALSE(car->mHitSound->loop);
}

TEST_F(ContactsTest, RecoveryPutsTheCarUprightOnTheRoadAsAGhost) {
    enum Kind { Flip, Fall, DriveBack };
    for (Kind kind : {Flip, Fall, DriveBack}) {
        SCOPED_TRACE(kind == Flip ? "flip" : kind == Fall ? "fall" : "drive back");
        game::test::startDrivingEngine();
        road = std::make_shared<eng::PhysicsMaterial>("roadmat", 0.6f, 0.0f);
        PlayerCar::roadSurface = road;
        PlayerCar* car = carOnRoadAlongX();
        ASSERT_TRUE(car);
        const eng::Vec3 roadDir{1.0f, 0.0f, 0.0f};
        ASSERT_NEAR(glm::dot(car->mRoadDir, roadDir), 1.0f, 1e-4f);
        if (kind == Flip) {
            // On its roof across the road: only the body touches the road surface.
            car->transform().setPositionAndRotation(
                {20.0f, 1.6f, 2.0f}, glm::angleAxis(glm::radians(180.0f), eng::vec3::forward));
            eng::Physics::syncTransforms();
            seconds(1.5f);
            EXPECT_LT(upness(*car), -0.9f) << "still on its roof before 2 s";
            EXPECT_GT(car->flipTime, 0.5f);
            seconds(1.5f);
        } else if (kind == Fall) {
            car->currentFly = 25.0f;  // airborne at speed since it left the road
            car->transform().setPosition({40.0f, -7.0f, 30.0f});
            eng::Physics::syncTransforms();
            steps(1);
            EXPECT_NEAR(car->getPosition().x, 50.0f, 0.5f) << "10 m on from the nearest road point";
            EXPECT_NEAR(car->getPosition().z, 0.0f, 0.5f);
        } else {
            // Reversing hard down the road, facing the wrong way, then back into the old block.
            car->transform().setRotation(glm::angleAxis(glm::radians(90.0f), eng::vec3::up));
            car->body()->setVelocity({-15.0f, 0.0f, 0.0f});
            steps(5);
            car->hitLastRoad();
            steps(1);
        }
        EXPECT_GT(upness(*car), 0.95f) << "upright";
        EXPECT_GT(yawForward(*car, roadDir), 0.95f) << "along the road";
        EXPECT_LT(glm::length(car->body()->velocity()), 3.0f) << "stopped";
        EXPECT_GT(car->mSignalTime, 30.0f) << "ghost phase running";
        EXPECT_EQ(car->curGear, 1);
        EXPECT_LT(std::abs(car->getPosition().z), 3.0f) << "on the road";
        EXPECT_FALSE(car->isInversed());
        seconds(0.5f);
        EXPECT_EQ(car->getFlyScore(), 0) << "a fall off the world is not paid as air time";
    }
}

TEST_F(ContactsTest, GhostPhaseEndsOnlyWhenClearOfTraffic) {
    PlayerCar* car = carOnRoadAlongX();
    ASSERT_TRUE(car);
    AICar* ai = parkedTraffic();
    ASSERT_TRUE(ai);
    steps(2);  // the traffic car's first frame parks it
    raceWith(car, {ai});
    eng::Collider* mine =
        Utility::FindChild(car->getModel(), "collision")->getComponent<eng::Collider>();
    eng::Collider* theirs =
        Utility::FindChild(ai->getModel(), "collision")->getComponent<eng::Collider>();

    car->transform().setPosition({-10.0f, 0.05f, 0.0f});
    eng::Physics::syncTransforms();
    car->hitLastRoad();  // lands at x = 0, where the traffic car stands
    ai->transform().setPositionAndRotation(car->getPosition(), car->getRotation());
    eng::Physics::syncTransforms();

    int shown = 0, hidden = 0;
    std::vector<eng::MeshRenderer*> renderers;
    car->getModel()->getComponentsInChildren(renderers, true);
    for (int i = 0; i < 250; ++i) {  // 5 s
        steps(1);
        (renderers[0]->enabled() ? shown : hidden)++;
        ASSERT_GT(car->mSignalTime, 30.0f) << "frame " << i << ": still overlapping, still a ghost";
    }
    EXPECT_TRUE(eng::Physics::getIgnoreCollision(*mine, *theirs))
        << "passes through the traffic car";
    EXPECT_GT(shown, 80);
    EXPECT_GT(hidden, 80) << "blinks";

    ai->kill();  // drives away
    eng::Physics::syncTransforms();
    seconds(1.1f);
    EXPECT_LE(car->mSignalTime, 22.0f) << "clear: collisions on, hazard lights";
    EXPECT_GT(car->mSignalTime, 20.0f);
    EXPECT_FALSE(eng::Physics::getIgnoreCollision(*mine, *theirs));
    for (eng::MeshRenderer* r : renderers) EXPECT_TRUE(r->enabled());
    EXPECT_TRUE(car->mRLL->enabled());
}

TEST_F(ContactsTest, SignalPhasesByTimerValue) {
    ground();
    PlayerCar* car = readyCar();
    ASSERT_TRUE(car && car->mRLL);
    struct Case {
        float timer, dt;
        int signals;
        float after;
    } cases[] = {
        {0.0f, 0.02f, 0, 0.0f},     // idle
        {-1.0f, 0.02f, 0, -1.0f},   // idle
        {2.72f, 0.02f, 1, 2.7f},    // left, lit half
        {2.22f, 0.02f, 0, 2.2f},    // left, dark half
        {10.02f, 0.02f, 0, 0.0f},   // right period ends at 10
        {10.0f, 0.0f, 0, 10.0f},    // exactly 10: nothing
        {12.72f, 0.02f, 2, 12.7f},  // right
        {20.01f, 0.02f, 0, 0.0f},   // hazard period ends at 20
        {22.72f, 0.02f, 3, 22.7f},  // hazard
        {22.22f, 0.02f, 0, 22.2f},  // hazard, dark half
        {33.0f, 0.02f, 0, 32.98f},  // ghost
        {30.01f, 0.02f, 0, 22.0f},  // ghost ends clear: 2 s of hazard
    };
    for (const Case& c : cases) {
        car->mSignalTime = c.timer;
        EXPECT_EQ(car->stepSignals(c.dt), c.signals) << "timer " << c.timer;
        EXPECT_NEAR(car->mSignalTime, c.after, 1e-4f) << "timer " << c.timer;
    }
    // The lamps follow: hazard lights make all four orange.
    car->mSignalTime = 22.72f;
    car->updateLights(0.02f);
    for (eng::LampFlare* l : {car->mFLL, car->mFRL, car->mRLL, car->mRRL})
        EXPECT_EQ(l->color, BaseVehicle::orange);
    // The first frame starts 3 s of hazard lights.
    game::test::startDrivingEngine();
    ground();
    PlayerCar* fresh = spawnCar();
    ASSERT_TRUE(fresh);
    steps(1);
    EXPECT_GT(fresh->mSignalTime, 22.9f);
    EXPECT_LE(fresh->mSignalTime, 23.0f);
}

// A lamp post (as the road scenes build it: a thin static box of the ground
// material) clipped by the car's front corner at 76 km/h.
TEST_F(ContactsTest, GlancingHitOnALampPostSlidesAlongIt) {
    // The car's flank clips a post 0.95 or 1.0 m off its centre line (its half width
    // is 0.88), driving straight or angled in by up to 12 degrees, at 76 km/h.
    for (float x : {0.95f, 1.0f}) {
        for (float yaw : {0.0f, 5.0f, 12.0f}) {
            SCOPED_TRACE(testing::Message()
                         << "post " << x << " m off the centre line, " << yaw << " degrees in");
            PlayerCar* car = nullptr;
            eng::SceneObject* post = nullptr;
            ASSERT_NO_FATAL_FAILURE(carAtAPost(x, yaw, car, post));
            PlayerCar::iup = true;
            seconds(2.0f);
            PlayerCar::iup = false;
            EXPECT_GE(car->getCurrentPenalty(), 1) << "a hit";
            EXPECT_GT(car->getPosition().z, post->transform().position().z + 10.0f)
                << "got past the post";
            EXPECT_GT(car->getSpeed(), 60.0f) << "kept going";
        }
    }
}

// The front corner clips a post 0.85 or 0.9 m off the centre line (the car's half
// width is 0.88), driving straight or angled in by up to 8 degrees, at 76 km/h: the
// rounded corner slides off the post instead of hooking the car round it, and the
// throttle drives the car on.
TEST_F(ContactsTest, FrontCornerClipOnALampPostGlancesOff) {
    for (float x : {0.85f, 0.9f}) {
        for (float yaw : {0.0f, 3.0f, 5.0f, 8.0f}) {
            SCOPED_TRACE(testing::Message()
                         << "post " << x << " m off the centre line, " << yaw << " degrees in");
            PlayerCar* car = nullptr;
            eng::SceneObject* post = nullptr;
            ASSERT_NO_FATAL_FAILURE(carAtAPost(x, yaw, car, post));
            PlayerCar::iup = true;
            seconds(1.5f);
            EXPECT_GE(car->getCurrentPenalty(), 1) << "a hit";
            EXPECT_GT(car->getPosition().z, post->transform().position().z + 5.0f)
                << "got past the post";
            EXPECT_GE(car->getSpeed(), 40.0f) << "kept going";
            eng::Vec3 fwd = car->getRotation() * eng::Vec3(0.0f, 0.0f, 1.0f);
            EXPECT_LT(std::fabs(glm::degrees(std::atan2(fwd.x, fwd.z))), 20.0f)
                << "heading after the post";
            const float speed = car->getSpeed();
            const float z = car->getPosition().z;
            seconds(1.5f);
            PlayerCar::iup = false;
            EXPECT_GT(car->getPosition().z, z + 15.0f) << "the throttle drives it on";
            EXPECT_GT(car->getSpeed(), speed) << "and it gathers speed again";
        }
    }
}

TEST_F(ContactsTest, WrongWayIsFacingMoreThanAbout104DegreesFromTheRoad) {
    PlayerCar& car = *eng::SceneObject::create("Car")->addComponent<PlayerCar>();
    car.mRoadDir = {0.0f, 0.0f, 1.0f};
    for (auto [deg, inversed] : {std::pair{0.0f, false},
                                 {90.0f, false},
                                 {-90.0f, false},
                                 {100.0f, false},
                                 {110.0f, true},
                                 {180.0f, true},
                                 {-150.0f, true}}) {
        car.transform().setRotation(glm::angleAxis(glm::radians(deg), eng::vec3::up));
        EXPECT_EQ(car.isInversed(), inversed) << deg << " degrees";
    }
}

}  // namespace
