// The world-limit zones on real traffic cars: a car in play that drives into
// the limit behind the player is parked and counts as busted, the far limit
// parks it without counting, and its own sensor zone never reaches the limits.
#include <gtest/gtest.h>

#include "game/road/road_components.h"
#include "game/road/trigger_zones.h"
#include "game/world/ai_car.h"
#include "game/world/traffic_pool.h"
#include "vehicle_fixture.h"

using namespace game;

namespace {

class TrafficZonesTest : public test::VehicleTest {
  protected:
    void SetUp() override {
        VehicleTest::SetUp();
        registerRoadComponents();
        eng::Resources::addSearchPath(std::string(KERBLINE_TEST_DATA) + "/game/world");
        TrafficPool::clear();
        AICar::resetOk = false;  // parked cars stay parked: only the limits act here
    }
    void TearDown() override {
        TrafficPool::clear();
        VehicleTest::TearDown();
    }
    static void limit(float z, bool back) {
        auto* o = eng::SceneObject::create(back ? "backLimit" : "forwardLimit");
        o->transform().setPosition({0.0f, 0.0f, z});
        auto* box = o->addComponent<eng::BoxCollider>();
        box->setIsTrigger(true);
        box->setCenter({0.0f, 5.0f, 0.0f});
        box->setSize({40.0f, 30.0f, 4.0f});
        o->addComponent<LimitCollision>()->isBack = back;
    }
    AICar* carInPlay(PlayerCar* player, float z, float yaw) {
        auto model = eng::Resources::load<eng::Model>("Entity/TestTraffic");
        EXPECT_TRUE(model);
        auto* car = eng::instantiate(*model, BaseVehicle::carDeadPos, eng::identityQuat())
                        ->getComponent<AICar>();
        car->init(BaseVehicle::carDeadPos);
        ++TrafficPool::activeCount;
        steps(1);
        car->mPlayerCar = player;
        car->lineDistance = 2.5f;
        car->enterPlay({yaw == 0.0f ? 2.5f : -2.5f, 0.15f, z}, eng::euler(0.0f, yaw, 0.0f), 1.0f);
        return car;
    }
};

TEST_F(TrafficZonesTest, BackLimitParksAndCountsTheFarLimitOnlyParks) {
    ground();
    straightTrack(1000.0f);
    PlayerCar* player = spawnCar({-30.0f, 0.05f, 100.0f});
    ASSERT_NE(player, nullptr);
    limit(40.0f, true);
    limit(160.0f, false);
    AICar* leaving = carInPlay(player, 70.0f, 180.0f);  // drives back toward the back limit
    AICar* ahead = carInPlay(player, 130.0f, 0.0f);     // drives on toward the far limit
    ASSERT_TRUE(leaving && ahead);
    EXPECT_EQ(TrafficPool::activeCount, 2);
    seconds(3.0f);
    EXPECT_FALSE(leaving->isActive());
    EXPECT_FALSE(ahead->isActive());
    EXPECT_EQ(leaving->getPosition(), BaseVehicle::carDeadPos);
    EXPECT_EQ(player->getBustedCars(), 1) << "only the car left behind counts";
    EXPECT_EQ(TrafficPool::activeCount, 0) << "each car parked once";
}

}  // namespace
