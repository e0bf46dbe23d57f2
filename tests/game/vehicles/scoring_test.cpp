// Run scoring: road progress, the checkpoint marker, checkpoints, streaks and
// the score formulas.
#include <cmath>

#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

namespace {

// A bare PlayerCar on an object (no body or wheels): the scoring needs neither.
PlayerCar* scoringCar(eng::SplineGroup* road) {
    auto* o = eng::SceneObject::create("Car");
    auto* car = o->addComponent<PlayerCar>();
    // The road is assigned directly, so updateProgress can be called by hand with no engine step
    // before it.
    car->mSpline = road;
    return car;
}

}  // namespace

// The score is 0.05 a metre: 10, 30, 50 and 70 m give 0.5, 1.5, 2.5 and 3.5, which round to 0, 2,
// 2 and 4. Splitting the metres between both fields shows that banked and current distance are
// summed before rounding.
TEST(PlayerCarScore, DistanceScoreRoundsHalvesToEven) {
    PlayerCar car;
    for (auto [metres, score] :
         {std::pair{10.0f, 0}, {30.0f, 2}, {50.0f, 2}, {70.0f, 4}, {1000.0f, 50}}) {
        car.totalDistanceTraveled = metres * 0.25f;
        car.distanceTraveled = metres * 0.75f;
        EXPECT_EQ(car.getDistanceScore(), score) << metres << " m";
    }
}

TEST(PlayerCarScore, ScoreAddsDistanceCheckpointsBustedDriftAndFly) {
    PlayerCar car;
    car.distanceTraveled = 1000.0f;
    car.checkpointCt = 2;
    car.bustedCars = 3;
    // 1000 m gives 50 points; the checkpoints and busted cars make up the other 103.
    EXPECT_EQ(car.getScore(), 153);
    car.currentDrift = 10.7f;
    car.totalDrift = 5;
    car.currentFly = 20.0f;
    car.totalFly = 6;
    // The running 10.7 and the banked 5 make 15.7, and the fraction is dropped.
    EXPECT_EQ(car.getDriftScore(), 15);
    EXPECT_EQ(car.getFlyScore(), 5);
    EXPECT_EQ(car.getScore(), 173);
    car.currentKills = 1;
    car.totalKills = 2;
    car.totalPenalty = 4;
    // Kills and penalties, running and banked together, take 19 off the 173.
    EXPECT_EQ(car.getPenaltyScore(), 154);
    EXPECT_EQ(car.getScore(), 173);  // penalties come off the pay-out, not the score
}

// Each new hit restarts the wait. After the second update the first penalty is 4 s old but the
// latest only 2 s, so both stay in the running count; one more second banks them together.
TEST(PlayerCarScore, HitStreaksBankThreeSecondsAfterTheLastHit) {
    PlayerCar car;
    car.addPenalty();
    car.updateStreakTimers(2.0f);
    car.addPenalty();
    car.hitPedestrian();
    car.updateStreakTimers(2.0f);
    EXPECT_EQ(car.getCurrentPenalty(), 2);
    EXPECT_EQ(car.getTotalPenalty(), 0);
    car.updateStreakTimers(1.0f);
    EXPECT_EQ(car.getCurrentPenalty(), 0);
    EXPECT_EQ(car.getTotalPenalty(), 2);
    EXPECT_EQ(car.getCurrentKills(), 0);
    EXPECT_EQ(car.getTotalKills(), 1);
    EXPECT_EQ(car.penaltyTime, 0.0f);
}

TEST_F(VehicleTest, ProgressCountsOnlyNewHorizontalGround) {
    // A road that climbs 30 m over its second 400 m.
    eng::SplineGroup* road =
        track({{0, 0, 0}, {0, 0, 200}, {0, 0, 400}, {0, 15, 600}, {0, 30, 800}});
    PlayerCar* car = scoringCar(road);
    // Keeps the stretch end far off, so the 300 m marker plays no part here.
    car->remainDistance = 5000.0f;
    auto at = [&](float z, float y) {
        car->transform().setPosition({0, y, z});
        car->updateProgress();
    };
    at(100, 0);
    EXPECT_NEAR(car->getDistanceTraveled(), 100.0f, 0.5f);
    at(50, 0);   // backward
    at(100, 0);  // and forward again to the old best
    // Summing every move would give 200 here, and summing just the forward ones 150.
    EXPECT_NEAR(car->getDistanceTraveled(), 100.0f, 0.5f);
    // Each climbing 200 m piece is about 200.56 m along the slope, so a slope length would total
    // at least 801.1 and miss the 1 m tolerance.
    at(800, 30);
    EXPECT_NEAR(car->getDistanceTraveled(), 800.0f, 1.0f);  // along the ground, not the slope
}

TEST_F(VehicleTest, MarkerShowsOnceAtTheStretchEndWhenCrossingThreeHundredLeft) {
    eng::SplineGroup* road = straightTrack(2000.0f);
    PlayerCar* car = scoringCar(road);
    std::vector<eng::Vec3> shown;
    // The callback is static and captures a local by reference, so it must be cleared before this
    // test returns, and before the ASSERT below that can return early.
    PlayerCar::showCheckPoint = [&](const eng::Vec3& p, const eng::Quat&) { shown.push_back(p); };
    car->remainDistance = 1000.0f;
    // With a 1000 m stretch the mark lies at z = 700: 650 leaves 350 m and 720 leaves 280 m. The
    // step to 900 is also inside the last 300 m and must not show the marker again.
    for (float z : {100.0f, 650.0f, 720.0f, 900.0f}) {  // 650 -> 720 crosses the mark in one jump
        car->transform().setPosition({0, 0, z});
        car->updateProgress();
    }
    PlayerCar::showCheckPoint = nullptr;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].z, 1000.0f, 1.0f);
}

TEST_F(VehicleTest, CheckpointBanksTheStretchAndTellsTheRoad) {
    PlayerCar* car = scoringCar(straightTrack(100.0f));
    int told = 0;
    PlayerCar::checkPointReached = [&] { ++told; };
    car->distanceTraveled = 1000.0f;
    car->totalDistanceTraveled = 500.0f;
    // Moves the 1000 m of this stretch onto the 500 m already banked, then starts a new stretch at
    // zero with the default target.
    car->resetDistanceTraveled();
    PlayerCar::checkPointReached = nullptr;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(car->getCheckpointCt(), 1);
    EXPECT_EQ(car->getDistanceTraveled(), 0.0f);
    EXPECT_EQ(car->getTotalDistanceTraveled(), 1500.0f);
    EXPECT_EQ(car->remainDistance, PlayerCar::defaultTargetDistance);
}

TEST_F(VehicleTest, DriftScoresOnlyWhenDrivenFastOnTheGround) {
    ground();
    PlayerCar* car = readyCar(true);
    ASSERT_TRUE(car);
    // Sliding sideways at 60 km/h with the nose 30 degrees off the travel direction.
    car->body()->setVelocity(glm::normalize(eng::Vec3(0.5f, 0, 0.866f)) * 16.7f);
    // Speeds and contact are set by hand because no physics step runs between here and the calls
    // to updateCurrentDrift, so only these values decide the outcome.
    car->cspeed = 50.0f;
    car->wspeed = 50.0f;
    car->zeroContact = false;
    car->updateCurrentDrift();
    EXPECT_GT(car->currentDrift, 0.0f);
    EXPECT_EQ(car->driftTimer, 1.0f);
    // Saved now because banking clears the running drift.
    const float running = car->currentDrift;
    // The drift timer still stands at 1.0, so this shows that low speed ends the drift without
    // waiting for it to run out.
    car->cspeed = 20.0f;  // too slow: banked at once
    car->updateCurrentDrift();
    EXPECT_EQ(car->currentDrift, 0.0f);
    // Banking drops the fraction, as the total is a whole number.
    EXPECT_EQ(car->totalDrift, static_cast<int>(running));
}
