// The traffic car on real Bullet physics: lane keeping, speed, the sensor
// zone, jams, the horn, overturning, and the spawn rules of the pool.
#include "game/world/ai_car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/mesh_renderer.h"
#include "game/common/utility.h"
#include "game/world/traffic_pool.h"
#include "vehicle_fixture.h"

using namespace game;

namespace {

// Drives real AICar objects over a flat ground and a spline road. The road layout, the pool
// counters and the spawn gate are statics shared by all cars, so the fixture sets them before each
// test. A car is first built parked and then put into play with a chosen place, heading, lane and
// speed. Lane keeping is judged by the signed distance from the road's centre line.
class AICarTest : public test::VehicleTest {
  protected:
    void SetUp() override {
        VehicleTest::SetUp();
        eng::Resources::addSearchPath(std::string(KERBLINE_TEST_DATA) + "/game/world");
        // The pool and resetOk are statics that outlive a test. They are put back here and again
        // in TearDown, so neither a previous test nor a later one sees this test's traffic.
        TrafficPool::clear();
        AICar::resetOk = false;
        // Offsets are metres from the centre line, positive to the right of the road's direction
        // and 5 m apart, which is laneW. The positive ones belong to the left list and the
        // negative ones to the right list.
        RoadLanes::roadOffsets = {-7.5f, -2.5f, 2.5f, 7.5f};
        RoadLanes::roadLeftOffsets = {2.5f, 7.5f};
        RoadLanes::roadRightOffsets = {-7.5f, -2.5f};
        RoadLanes::laneW = 5.0f;
        // A fixed seed makes the random draws repeat from run to run.
        eng::Random::seed(3);
    }
    void TearDown() override {
        TrafficPool::clear();
        AICar::resetOk = false;
        VehicleTest::TearDown();
    }

    /// A traffic car from the fixture model, built as the race level builds one and
    /// parked by its first frame.
    static AICar* parkedCar() {
        // A missing model gives a null car after the failed expectation, so callers check the
        // pointer before they use it.
        auto model = eng::Resources::load<eng::Model>("Entity/TestTraffic");
        EXPECT_TRUE(model) << "fixture model missing";
        if (!model) return nullptr;
        eng::SceneObject* obj =
            eng::instantiate(*model, BaseVehicle::carDeadPos, eng::identityQuat());
        auto* car = obj->getComponent<AICar>();
        car->init(BaseVehicle::carDeadPos);
        // The count goes from 0 to 1 here and back to 0 in the first step. Without this line it
        // would end one too low, and the tests that expect exactly one active car after enterPlay
        // would fail.
        ++TrafficPool::activeCount;  // the race level counts it in, its first frame out again
        steps(1);
        EXPECT_FALSE(car->isActive());
        return car;
    }
    /// A traffic car in play in lane `lane` at `pos`, heading `yaw` degrees.
    static AICar* carInPlay(const eng::Vec3& pos, float yaw, float lane, float speedRatio) {
        AICar* car = parkedCar();
        if (!car) return nullptr;
        // The lane goes in before enterPlay, so the car already steers for it in its first step in
        // play.
        car->lineDistance = lane;
        car->enterPlay(pos, eng::euler(0.0f, yaw, 0.0f), speedRatio);
        return car;
    }
    // Signed distance in metres from the centre line: the offset from the nearest spline point is
    // projected on the tangent turned 90 degrees clockwise. On a road running along +z, a car at x
    // = 2.5 gives 2.5, directly comparable with lineDistance.
    static float lateral(const eng::SplineGroup& g, const eng::Vec3& pos) {
        const float f = g.nearestFraction(pos);
        const eng::Vec3 r = Utility::q90cw * g.tangentAt(f);
        return glm::dot(pos - g.positionAt(f), r);
    }
};

TEST_F(AICarTest, KeepsItsLaneAndCruisingSpeedOnAStraight) {
    ground(400.0f, 2400.0f, 0.0f, 1000.0f);
    eng::SplineGroup* road = straightTrack(2000.0f);
    AICar* car = carInPlay({2.5f, 0.15f, 20.0f}, 0.0f, 2.5f, 0.5f);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(TrafficPool::activeCount, 1);
    // The first 15 s let the car reach its cruising speed and settle. Only the 500 steps of 0.02 s
    // after that, 10 s in all, are measured.
    seconds(15.0f);
    float worst = 0.0f, slowest = 1e9f, fastest = 0.0f;
    for (int i = 0; i < 500; ++i) {
        steps(1);
        worst = std::max(worst, std::fabs(lateral(*road, car->getPosition()) - 2.5f));
        slowest = std::min(slowest, car->cspeed);
        fastest = std::max(fastest, car->cspeed);
    }
    EXPECT_LT(worst, 0.3f) << "lane error in metres";
    EXPECT_GT(slowest, 0.9f * car->ctargetSpeed);
    EXPECT_LT(fastest, 1.05f * car->ctargetSpeed);
    EXPECT_TRUE(car->forward);
}

TEST_F(AICarTest, FollowsItsLaneThroughARightAngleTurn) {
    ground(800.0f, 800.0f, 100.0f, 100.0f);
    // 100 m north, a quarter circle of 60 m to the east, 200 m east.
    std::vector<eng::Vec3> pts = {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}};
    // The arc has its centre at (60, 100). At 90 degrees it ends at x = 60, z = 160, where the two
    // points that follow carry on due east.
    for (int a = 15; a <= 90; a += 15) {
        const float t = static_cast<float>(a) * eng::kDeg2Rad;
        pts.push_back({60.0f - 60.0f * std::cos(t), 0.0f, 100.0f + 60.0f * std::sin(t)});
    }
    pts.push_back({160, 0, 160});
    pts.push_back({260, 0, 160});
    eng::SplineGroup* road = track(pts);
    // The turn is to the right, so the lanes differ in radius: -7.5 runs outside at 67.5 m and 7.5
    // inside at 52.5 m.
    for (float lane : {-7.5f, -2.5f, 2.5f, 7.5f}) {
        AICar* car = carInPlay({lane, 0.15f, 10.0f}, 0.0f, lane, 0.8f);
        ASSERT_NE(car, nullptr);
        car->ctargetSpeed = 60.0f;
        float worst = 0.0f;
        // Stops after 30 s at the latest, or at x = 200, well before the road ends at x = 260.
        for (int i = 0; i < 50 * 30 && car->getPosition().x < 200.0f; ++i) {
            steps(1);
            // The first second is left out of the lane error while the car settles on the road.
            if (i > 50)
                worst = std::max(worst, std::fabs(lateral(*road, car->getPosition()) - lane));
        }
        EXPECT_GT(car->getPosition().x, 150.0f)
            << "lane " << lane << ": the car made it round the turn";
        EXPECT_LT(worst, 1.2f) << "lane " << lane << ": lane error in metres";
        EXPECT_LT(eng::angle(car->transform().forward(), eng::Vec3(1, 0, 0)), 8.0f) << lane;
        EXPECT_GT(car->cspeed, 45.0f) << lane;
        // The car is removed before the next lane is tried, so that each run has the road to
        // itself.
        eng::SceneObject::destroy(car->getModel());
        steps(1);
    }
}

TEST_F(AICarTest, BrakesAndChangesLaneWhenAVehicleEntersItsSensor) {
    ground(400.0f, 1200.0f, 0.0f, 400.0f);
    straightTrack(1000.0f);
    AICar* slow = carInPlay({2.5f, 0.15f, 90.0f}, 0.0f, 2.5f, 0.0f);
    ASSERT_NE(slow, nullptr);
    slow->ctargetSpeed = 0.0f;  // stands in the lane
    AICar* car = carInPlay({2.5f, 0.15f, 20.0f}, 0.0f, 2.5f, 0.8f);
    ASSERT_NE(car, nullptr);
    // A change of lineDistance is the visible sign that the sensor has fired. The cars start 70 m
    // apart, and the limit of 200 steps allows 4 s for the gap to close.
    int step = 0;
    while (car->lineDistance == 2.5f && step < 200) steps(1), ++step;
    ASSERT_LT(step, 200) << "the sensor never saw the car ahead";
    EXPECT_GT(slow->getPosition().z - car->getPosition().z, 4.3f) << "seen before touching it";
    // One lane width either way from 2.5, so both neighbours are valid and the draw decides.
    EXPECT_TRUE(car->lineDistance == 7.5f || car->lineDistance == -2.5f);
    EXPECT_GT(car->brakeTime, 0.0f);
    // The signal time also carries the side: 13 is a move to the right, 3 one to the left, and
    // both stand for 3 s of blinking. The tolerance covers the time already run off in the step.
    const bool right = car->lineDistance > 2.5f;
    EXPECT_NEAR(car->mSignalTime, right ? 13.0f : 3.0f, 0.1f);
    // The wheel torques are read one step after brakeTime was set, when the brake has reached the
    // wheels.
    steps(1);
    EXPECT_GT(car->mFL->brakeTorque(), 0.0f) << "a short brake";
    EXPECT_EQ(car->mFL->motorTorque(), 0.0f);
    const float target = car->lineDistance;
    seconds(4.0f);
    EXPECT_NEAR(car->getPosition().x, target, 1.0f) << "moved over to the new lane";
    // The brake may be on again if the sensor fired once more, but torque without a running
    // brakeTime would mean it was not released.
    EXPECT_TRUE(car->mFL->brakeTorque() == 0.0f || car->brakeTime > 0.0f);
}

TEST_F(AICarTest, AVehicleStayingInTheSensorBringsALaneChangeEveryThreeSeconds) {
    ground();
    straightTrack(1000.0f);
    AICar* ahead = carInPlay({2.5f, 0.15f, 28.0f}, 0.0f, 2.5f, 0.0f);
    AICar* car = carInPlay({2.5f, 0.15f, 20.0f}, 0.0f, 2.5f, 0.0f);
    ASSERT_TRUE(ahead && car);
    // With both cars standing 8 m apart the one ahead stays in the sensor, so later lane changes
    // come from the repeat and not from a new entry.
    ahead->ctargetSpeed = car->ctargetSpeed = 0.0f;  // both stand still
    int changes = 0;
    float last = car->lineDistance;
    std::vector<float> at;
    // 7 s hold the changes at about 0, 3 and 6 s and end before a fourth would be due at 9 s.
    for (int i = 0; i < 50 * 7; ++i) {
        steps(1);
        if (car->lineDistance != last) {
            ++changes;
            at.push_back(static_cast<float>(i) * 0.02f);
            last = car->lineDistance;
        }
    }
    ASSERT_EQ(changes, 3) << "on entry, then after 3 s and 6 s";
    EXPECT_NEAR(at[1] - at[0], 3.0f, 0.1f);
    EXPECT_NEAR(at[2] - at[1], 3.0f, 0.1f);
    EXPECT_EQ(ahead->lineDistance, 2.5f) << "the car behind is not in the front car's zone";
}

TEST_F(AICarTest, BacksOutOfAJamThenDrivesOn) {
    ground();
    straightTrack(1000.0f);
    auto* wall = eng::SceneObject::create("wall");
    wall->transform().setPosition({0.0f, 1.0f, 24.0f});
    // The wall covers x from -4 to 4 and its near face is at z = 23.5, so the car cannot slip past
    // on the way to its lane.
    wall->addComponent<eng::BoxCollider>()->setSize({8.0f, 2.0f, 1.0f});
    // Off its lane, nose against the wall: it steers for the lane but cannot move.
    AICar* car = carInPlay({-2.0f, 0.15f, 21.0f}, 0.0f, 2.5f, 0.0f);
    ASSERT_NE(car, nullptr);
    // A time of -1 means that the event has not happened yet. The huge lowestZ gives way to the
    // first position sampled.
    float reverseAt = -1.0f, forwardAgainAt = -1.0f, zAtReverse = 0.0f, lowestZ = 1e9f;
    for (int i = 0; i < 50 * 8; ++i) {
        steps(1);
        const float t = static_cast<float>(i + 1) * 0.02f;
        if (reverseAt < 0.0f && !car->forward) reverseAt = t, zAtReverse = car->getPosition().z;
        // This also runs in the step in which reversing is first seen, so lowestZ starts at
        // zAtReverse and the later comparison measures real travel backwards.
        if (reverseAt > 0.0f && forwardAgainAt < 0.0f) {
            lowestZ = std::min(lowestZ, car->getPosition().z);
            if (car->forward) forwardAgainAt = t;
        }
    }
    ASSERT_GT(reverseAt, 0.0f) << "never backed out";
    // The car must be stuck for a little over 2 s before it reverses, and it may reverse for about
    // 2 s at most. The margins allow for whole steps and for the time it takes to come to a stop.
    EXPECT_GT(reverseAt, 2.0f);
    EXPECT_LT(reverseAt, 2.6f);
    ASSERT_GT(forwardAgainAt, 0.0f) << "kept reversing";
    EXPECT_LE(forwardAgainAt - reverseAt, 2.1f);
    EXPECT_LT(lowestZ, zAtReverse - 0.3f) << "the car moved back";
}

TEST_F(AICarTest, HornHasAFiveSecondCoolDownAndIgnoresScenery) {
    ground();
    straightTrack(1000.0f);
    AICar* car = carInPlay({2.5f, 0.15f, 20.0f}, 0.0f, 2.5f, 0.0f);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->mHornSnd, nullptr);
    car->playHorn();
    // hornTime counts down from 5, and the horn can sound again once it has reached zero.
    EXPECT_FLOAT_EQ(car->hornTime, 5.0f);
    EXPECT_GE(car->mHornSnd->volume, 0.25f);
    car->mHornSnd->stop();
    // A call that sounds sets a volume of at least 0.25, so a volume still at -1 proves that the
    // call was turned away.
    car->mHornSnd->volume = -1.0f;  // marks whether the next call sounds
    seconds(2.0f);
    car->playHorn();
    EXPECT_EQ(car->mHornSnd->volume, -1.0f) << "sounded again within 5 s";
    // Together with the 2 s before, 5.2 s have passed since the first horn, just over the
    // cool-down.
    seconds(3.2f);
    EXPECT_LE(car->hornTime, 0.0f);
    car->playHorn();
    EXPECT_GE(car->mHornSnd->volume, 0.25f);

    // A hard hit on a wall (not a vehicle) never honks.
    AICar* runner = carInPlay({-7.5f, 0.15f, 100.0f}, 0.0f, -7.5f, 1.0f);
    auto* wall = eng::SceneObject::create("wall");
    wall->transform().setPosition({-7.5f, 1.0f, 130.0f});
    wall->addComponent<eng::BoxCollider>()->setSize({4.0f, 2.0f, 1.0f});
    seconds(2.0f);
    EXPECT_LT(runner->getPosition().z, 130.0f);
    // A horn sounded during these 2 s would leave at least 3 s on the timer, so exactly zero shows
    // that there was none.
    EXPECT_EQ(runner->hornTime, 0.0f);
}

TEST_F(AICarTest, OverturnedCarIsParkedAfterThreeSecondsAndCountsAsBusted) {
    ground();
    straightTrack(1000.0f);
    // The player stands 30 m to the side, out of the way, and is there only to be credited with
    // the wreck.
    PlayerCar* player = spawnCar({30.0f, 0.05f, 0.0f});
    ASSERT_NE(player, nullptr);
    AICar* car = parkedCar();
    ASSERT_NE(car, nullptr);
    // The player is set before the car enters play, which is why the test starts from parkedCar
    // and not from carInPlay.
    car->mPlayerCar = player;
    // Entering at a height of 1.2 m leaves room to turn the car on its roof without pushing it
    // into the ground.
    car->enterPlay({2.5f, 1.2f, 40.0f}, eng::identityQuat(), 0.0f);
    car->transform().setRotation(eng::euler(0.0f, 0.0f, 180.0f));  // on its roof
    EXPECT_EQ(TrafficPool::activeCount, 1);
    // Checks at 2.5 s and 3.5 s bracket the 3 s limit: still in play at the first, parked at the
    // second.
    seconds(2.5f);
    EXPECT_TRUE(car->isActive());
    seconds(1.0f);
    EXPECT_FALSE(car->isActive());
    EXPECT_EQ(car->getPosition(), BaseVehicle::carDeadPos);
    EXPECT_EQ(player->getBustedCars(), 1);
    EXPECT_EQ(TrafficPool::activeCount, 0);
    // A parked car remains as an object for later use, so its renderers and wheels have to be
    // switched off.
    for (eng::MeshRenderer* r : car->mRenderers) EXPECT_FALSE(r->enabled());
    EXPECT_FALSE(car->mFL->enabled());
}

TEST_F(AICarTest, TurnSignalBlinksTheSideOfTheLaneChange) {
    ground();
    straightTrack(1000.0f);
    AICar* car = carInPlay({2.5f, 0.15f, 20.0f}, 0.0f, 2.5f, 0.0f);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->mFRL, nullptr);
    // Pairs a starting signal time with the lamp that must blink and the one that must stay
    // dimmed: 13 for the front right lamp, 3 for the front left.
    struct Side {
        float start;
        eng::LampFlare* blinking;
        eng::LampFlare* steady;
    } sides[] = {{13.0f, car->mFRL, car->mFLL}, {3.0f, car->mFLL, car->mFRL}};
    for (const Side& s : sides) {
        car->mSignalTime = s.start;
        int on = 0, off = 0;
        // updateLights is called directly with its own time step, so no physics runs and the
        // sensor cannot start another signal.
        for (int i = 0; i < 30; ++i) {  // 3 s in steps of 0.1 s
            car->updateLights(0.1f);
            EXPECT_EQ(s.steady->color, BaseVehicle::low);
            if (s.blinking->color == BaseVehicle::orange)
                ++on;
            else
                ++off;
        }
        // At least a third of the calls on and a third off proves blinking without fixing its
        // exact rhythm.
        EXPECT_GE(on, 10);
        EXPECT_GE(off, 10);
        // One call beyond the 3 s makes the end independent of rounding in the sum of 0.1 s steps.
        // From 13 the plain countdown would only have reached 9.9, so zero or less means that the
        // signal was really ended.
        car->updateLights(0.1f);
        EXPECT_LE(car->mSignalTime, 0.0f) << "the signal ends after 3 s";
        EXPECT_EQ(s.blinking->color, BaseVehicle::low);
    }
}

TEST(AICarRules, LaneChangeMovesOneLaneTowardTheDrawnOneAndKeepsALoneLane) {
    const std::vector<float> four = {-7.5f, -2.5f, 2.5f, 7.5f};
    struct Case {
        std::vector<float> lanes;
        float from;
        // Lanes and signals that are allowed for any draw. The starting lane is missing wherever
        // there is another one, so a change must then really move.
        std::set<float> to;
        std::set<float> signal;
    } cases[] = {
        {four, 2.5f, {-2.5f, 7.5f}, {3.0f, 13.0f}},
        {four, 7.5f, {2.5f}, {3.0f}},
        {four, -7.5f, {-2.5f}, {13.0f}},
        {{-2.5f, 2.5f}, -2.5f, {2.5f}, {13.0f}},
        {{2.5f}, 2.5f, {2.5f}, {0.0f}},  // one lane per direction: kept
        {{-2.5f}, -2.5f, {-2.5f}, {0.0f}},
    };
    eng::Random::seed(5);
    for (const Case& c : cases)
        for (int k = 0; k < 20; ++k) {
            // changeLane writes the new lane into its last argument, so each round works on a
            // fresh copy.
            float line = c.from;
            const float signal = AICar::changeLane(c.lanes, 5.0f, line);
            EXPECT_TRUE(c.to.count(line)) << c.from << " -> " << line;
            EXPECT_TRUE(c.signal.count(signal)) << signal;
            // Ties the signal to the side actually taken. For a kept lane both sides of the
            // comparison are false.
            EXPECT_EQ(signal == 13.0f, line > c.from);
        }
    // 2.5 drawing -7.5 moves to -2.5 and signals left.
    std::vector<float> onlyFar = {-7.5f, 2.5f};
    // The move is one lane width towards the drawn lane, not a jump to it: 2.5 - 5 = -2.5, even
    // though that lane is not in the list.
    float line = 2.5f;
    EXPECT_EQ(AICar::changeLane(onlyFar, 5.0f, line), 3.0f);
    EXPECT_EQ(line, -2.5f);
}

// The arguments are the pool size, the player's speed and the number of cars in play. For a pool
// of 8 the results follow 0.848 / m: m is 1 at speed 100 with 6 in play and 2 with only 5, which
// halves the wait to 0.424.
TEST(AICarRules, SpawnCoolDown) {
    EXPECT_NEAR(AICar::coolDown(8, 100.0f, 6), 0.848f, 1e-4f);
    EXPECT_NEAR(AICar::coolDown(8, 100.0f, 5), 0.424f, 1e-4f);
    EXPECT_NEAR(AICar::coolDown(56, 100.0f, 50), 0.025f, 1e-6f);
    // 0.848 / 0.5 would be 1.696, so the ceiling of 1 applies.
    EXPECT_NEAR(AICar::coolDown(8, 0.0f, 6), 1.0f, 1e-6f);    // standing: m = 0.5, at the ceiling
    EXPECT_NEAR(AICar::coolDown(8, 0.0f, 0), 0.848f, 1e-4f);  // standing, thin traffic: m = 1
    EXPECT_NEAR(AICar::coolDown(8, 200.0f, 6), 0.424f, 1e-4f);
}

TEST_F(AICarTest, SpawnsAheadOrBehindThePlayerByItsSpeed) {
    ground(400.0f, 2400.0f, 0.0f, 1000.0f);
    eng::SplineGroup* road = straightTrack(2000.0f);
    PlayerCar* player = spawnCar({-30.0f, 0.05f, 1000.0f});
    ASSERT_NE(player, nullptr);
    steps(1);
    AICar* car = parkedCar();
    ASSERT_NE(car, nullptr);
    car->mPlayerCar = player;
    TrafficPool::aiCount = 8;
    struct Case {
        float playerSpeed;
        // Window for the spawn point in metres along the road from the player, negative for
        // behind. At 120 the car appears 150 to 325 m ahead, at 80 and 90 it appears 50 to 75 m
        // behind.
        float lo, hi;
    } cases[] = {{120.0f, 150.0f, 325.0f}, {80.0f, -75.0f, -50.0f}, {90.0f, -75.0f, -50.0f}};
    for (const Case& c : cases)
        for (int k = 0; k < 5; ++k) {
            // Half of the 2000 m road is z = 1000, the origin from which the distance ahead is
            // measured below.
            player->mSplineFT = 0.5f;
            player->cspeed = c.playerSpeed;
            // Clears the cool-down left by the previous round, so that only resetOk can refuse the
            // first attempt.
            TrafficPool::resetTime = 0.0f;
            AICar::resetOk = false;
            car->reset();
            EXPECT_FALSE(car->isActive()) << "spawned before the start road was left";
            AICar::resetOk = true;
            car->reset();
            ASSERT_TRUE(car->isActive());
            const float ahead = car->getPosition().z - 1000.0f;
            EXPECT_GE(ahead, c.lo - 0.5f);
            EXPECT_LE(ahead, c.hi + 0.5f);
            EXPECT_TRUE(std::count(RoadLanes::roadOffsets.begin(), RoadLanes::roadOffsets.end(),
                                   car->lineDistance));
            EXPECT_NEAR(lateral(*road, car->getPosition()), car->lineDistance, 0.05f);
            EXPECT_NEAR(car->getPosition().y, 0.15f, 0.02f);
            // Each spawn varies the target speed by up to a tenth either way; 1e-3 only absorbs
            // rounding.
            EXPECT_GE(car->ctargetSpeed, 0.9f * car->targetSpeed - 1e-3f);
            EXPECT_LE(car->ctargetSpeed, 1.1f * car->targetSpeed + 1e-3f);
            EXPECT_GE(car->cspeed, 0.5f * car->targetSpeed - 1e-3f);
            EXPECT_EQ(TrafficPool::activeCount, 1);
            // The cool-down is worked out with the new car already counted, hence 1 and not 0.
            EXPECT_NEAR(TrafficPool::resetTime, AICar::coolDown(8, c.playerSpeed, 1), 1e-5f);
            // The cool-down turns the next attempt away.
            car->freeze();
            car->reset();
            EXPECT_FALSE(car->isActive());
            EXPECT_EQ(TrafficPool::activeCount, 0);
        }
}

TEST_F(AICarTest, TwoWayDirectionRuleAndRefusedPlaces) {
    ground(400.0f, 2400.0f, 0.0f, 1000.0f);
    straightTrack(2000.0f);
    PlayerCar* player = spawnCar({-30.0f, 0.05f, 1000.0f});
    steps(1);
    AICar* car = parkedCar();
    ASSERT_NE(car, nullptr);
    car->mPlayerCar = player;
    player->mSplineFT = 0.5f;
    player->cspeed = 100.0f;
    AICar::resetOk = true;
    TrafficPool::doubleWay = true;
    TrafficPool::aiCount = 24;
    // 4 of 10 in play oncoming: the next is oncoming, ahead, in an oncoming lane, facing the
    // player.
    for (int k = 0; k < 20; ++k) {
        // The counters are set by hand to stand for other traffic, and again in each round because
        // the spawn and the freeze change them.
        TrafficPool::activeCount = 10;
        TrafficPool::oppositeCount = 4;
        TrafficPool::resetTime = 0.0f;
        car->reset();
        ASSERT_TRUE(car->isActive());
        EXPECT_TRUE(car->oppositeWay);
        EXPECT_EQ(TrafficPool::oppositeCount, 5);
        // Oncoming lanes have negative offsets, and the road runs along +z, so a car facing the
        // player looks along -z.
        EXPECT_LT(car->lineDistance, 0.0f);
        EXPECT_GE(car->getPosition().z - 1000.0f, 175.0f - 0.5f);
        EXPECT_LT(car->transform().forward().z, -0.99f);
        car->freeze();
    }
    // 5 of 10: oncoming only for r > 50, so both directions turn up.
    int oncoming = 0;
    for (int k = 0; k < 40; ++k) {
        TrafficPool::activeCount = 10;
        TrafficPool::oppositeCount = 5;
        TrafficPool::resetTime = 0.0f;
        car->reset();
        ASSERT_TRUE(car->isActive());
        if (car->oppositeWay)
            ++oncoming;
        else
            EXPECT_GT(car->lineDistance, 0.0f);
        car->freeze();
    }
    // Wide bounds on 40 draws: both directions must turn up, but no exact share is demanded.
    EXPECT_GT(oncoming, 5);
    EXPECT_LT(oncoming, 35);

    // Another car within 15 m of the spawn point refuses it.
    auto* other = eng::SceneObject::create("other");
    other->setLayer(eng::Layers::nameToLayer("carz"));
    other->addComponent<eng::BoxCollider>()->setSize({2.0f, 1.5f, 4.0f});
    other->transform().setPosition({2.5f, 0.75f, 1200.0f});
    // No step runs between moving the box and the queries, so the new position has to be handed to
    // the physics first.
    eng::Physics::syncTransforms();
    // 10 m from the box's centre is refused, 20 m is accepted, one on either side of the 15 m
    // limit.
    EXPECT_TRUE(car->checkPlacementCollision({2.5f, 0.15f, 1210.0f}));
    EXPECT_FALSE(car->checkPlacementCollision({2.5f, 0.15f, 1220.0f}));
}

TEST_F(AICarTest, NoSpawnOnRaisedRoad) {
    ground();
    // The whole road lies 3 m up, so every place drawn is refused, however often the spawn is
    // tried.
    track({{0, 3, 0}, {0, 3, 500}, {0, 3, 1000}});
    PlayerCar* player = spawnCar({-30.0f, 3.05f, 500.0f});
    steps(1);
    AICar* car = parkedCar();
    car->mPlayerCar = player;
    player->mSplineFT = 0.5f;
    AICar::resetOk = true;
    for (int k = 0; k < 10; ++k) car->reset();
    EXPECT_FALSE(car->isActive());
    // With the timer still at zero the next attempt may follow at once instead of waiting after a
    // failure.
    EXPECT_EQ(TrafficPool::resetTime, 0.0f) << "a refused place sets no cool-down";
}

}  // namespace
