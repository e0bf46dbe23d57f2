// Player car drivetrain: start push, engine speed limits, gearbox, throttle
// cut above the engine's road speed, brake then reverse, steering limit and
// priorities, anti-spin.
#include <cmath>

#include "engine/core/math.h"
#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

TEST_F(VehicleTest, CountdownPushesTheCarToTwentyAndIgnoresInput) {
    ground();
    PlayerCar* car = spawnCar();
    ASSERT_TRUE(car);
    steps(1);  // set-up clears the input fields
    PlayerCar::iright = true;
    PlayerCar::isteer = 1.0f;
    PlayerCar::iup = true;
    seconds(2.5f);
    EXPECT_FALSE(car->isControllable());
    EXPECT_GT(car->getSpeed(), 12.0f);
    EXPECT_LT(car->getSpeed(), 23.0f);
    EXPECT_EQ(car->csteer, 0.0f);
    EXPECT_FALSE(car->gasOn);
    seconds(0.6f);
    EXPECT_TRUE(car->isControllable());
}

TEST_F(VehicleTest, EngineSpeedTargetIsClampedByTheWheels) {
    ground();
    PlayerCar* car = readyCar(false);
    ASSERT_TRUE(car);
    seconds(2.0f);
    // Standing: the wheels impose less than idle, so the engine settles just above it.
    EXPECT_NEAR(car->getRPM(), car->minRpm + 100.0f, 5.0f);
    EXPECT_FALSE(car->limiter);
}

TEST_F(VehicleTest, ThrottleDoesNotDriveAboveTheEnginesRoadSpeed) {
    ground();
    PlayerCar* car = readyCar(true);
    ASSERT_TRUE(car);
    car->body()->setVelocity({0, 0, 30});  // wheels still stand: tspeed is near idle
    PlayerCar::iup = true;
    takeInput(car);
    car->updateEngineAndBrakes();
    EXPECT_TRUE(car->gasOn);
    EXPECT_GT(car->getSpeed(), car->tspeed);
    EXPECT_EQ(car->ctork, 0.0f);
    EXPECT_EQ(car->mFL->axisTorque, 0.0f);
}

TEST_F(VehicleTest, FullThrottleShiftsUpAtNinetyPercentOfMaxRpm) {
    ground();
    PlayerCar* car = readyCar(true);
    ASSERT_TRUE(car);
    PlayerCar::iup = true;
    const float ratio1 = car->gearRatios[0] * car->gearRatios[1];
    const float up1 = car->wheelRPMToKMH * car->maxRpm * 0.9f / ratio1;
    float shiftSpeed = -1.0f;
    for (int i = 0; i < 1000 && shiftSpeed < 0.0f; ++i) {
        steps(1);
        if (car->curGear == 2) shiftSpeed = car->getSpeed();
    }
    ASSERT_GT(shiftSpeed, 0.0f) << "never shifted";
    EXPECT_GE(shiftSpeed, up1);
    EXPECT_LT(shiftSpeed, up1 + 3.0f);
    seconds(20.0f);
    EXPECT_GE(car->curGear, 4);
    EXPECT_LE(car->curGear, car->maxGear);
    EXPECT_GT(car->getSpeed(), 120.0f);
    EXPECT_NEAR(car->body()->velocity().x, 0.0f, 0.5f);  // straight on
}

TEST_F(VehicleTest, BrakeWhileRollingThenReverseWhenTheWheelsStand) {
    ground();
    PlayerCar* car = readyCar(true);
    ASSERT_TRUE(car);
    PlayerCar::iup = true;
    seconds(4.0f);
    PlayerCar::iup = false;
    PlayerCar::idown = true;
    steps(1);
    EXPECT_EQ(car->mRL->axisBrake, car->brakeTork);
    EXPECT_EQ(car->ctork, 0.0f);
    EXPECT_FALSE(car->rearGear);
    float lowest = 0.0f;
    bool reversing = false;
    // Until just past the reverse limit: a car this fast backward soon turns
    // unstable (nothing damps yaw in reverse), so look no further.
    int past = -1;
    for (int i = 0; i < 1500 && past != 0; ++i) {
        steps(1);
        lowest = std::min(lowest, car->getSpeed());
        reversing |= car->rearGear;
        if (past < 0 && car->getSpeed() < -49.0f) past = 25;
        if (past > 0) --past;
    }
    EXPECT_TRUE(reversing);
    EXPECT_LT(car->getSpeed(), -40.0f);
    EXPECT_GT(lowest, -56.0f);  // reverse drive stops at -50 km/h
}

struct LimitCase {
    float kmh;
    float factor;  // of msteer
};
class SteeringLimit : public VehicleTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SteeringLimit, AnalogueSteeringReachesTheSpeedLimitedAngle) {
    ground();
    PlayerCar* car = readyCar(true);
    ASSERT_TRUE(car);
    PlayerCar::isteer = 1.0f;
    car->cspeed = GetParam().kmh;
    takeInput(car);
    car->updateSteering();
    EXPECT_NEAR(car->csteer, car->msteer * GetParam().factor, 1e-3f);
    EXPECT_NEAR(car->mFL->transform().localEulerAngles().y, car->csteer, 1e-2f);
}
INSTANTIATE_TEST_SUITE_P(Speeds, SteeringLimit,
                         ::testing::Values(LimitCase{0.0f, 1.0f}, LimitCase{100.0f, 0.55f},
                                           LimitCase{200.0f, 0.1f}, LimitCase{300.0f, 0.1f}));

TEST_F(VehicleTest, SteeringButtonsEaseInLeftWinsAndReleaseCentres) {
    ground();
    PlayerCar* car = readyCar(true);
    ASSERT_TRUE(car);
    car->cspeed = 0.0f;
    PlayerCar::ileft = PlayerCar::iright = true;
    takeInput(car);
    car->updateSteering();
    EXPECT_LT(car->csteer, 0.0f);
    EXPECT_GT(car->csteer, -car->msteer);  // eased, not at once
    PlayerCar::ileft = PlayerCar::iright = false;
    takeInput(car);
    car->updateSteering();
    EXPECT_EQ(car->csteer, 0.0f);
    car->setControllable(false);
    PlayerCar::isteer = 1.0f;
    takeInput(car);
    car->updateSteering();
    EXPECT_EQ(car->csteer, 0.0f);
}

TEST_F(VehicleTest, AntiSpinDampsTheYawRate) {
    auto yawAfter = [this](float overSteerPower) {
        eng::Engine::shutdown();
        SetUp();
        ground();
        PlayerCar* car = readyCar(true);
        car->steeringAssist = 0.0f;
        car->overSteerRecoverPower = overSteerPower;
        car->body()->setVelocity({0, 0, 20});
        car->body()->setAngularVelocity({0, 1.5f, 0});
        steps(15);
        return std::fabs(car->body()->angularVelocity().y);
    };
    const float damped = yawAfter(200.0f);
    const float free = yawAfter(0.0f);
    EXPECT_LT(damped, free * 0.7f);
}

// The controls are read once per frame, before its steps: a change in the middle
// of a frame waits for the next one, and the steps themselves read no device.
TEST_F(VehicleTest, TheStepsOfAFrameDriveWithTheInputGatheredBeforeThem) {
    ground();
    PlayerCar* car = readyCar(true);
    ASSERT_TRUE(car);
    PlayerCar::iup = true;
    PlayerCar::isteer = 0.5f;
    steps(1);
    EXPECT_TRUE(car->gasOn);
    EXPECT_TRUE(DriveInput::current().throttle());
    EXPECT_FLOAT_EQ(DriveInput::current().steer, 0.5f);
    PlayerCar::iup = false;
    PlayerCar::isteer = 0.0f;
    car->fixedUpdate();  // another step of the same frame
    EXPECT_TRUE(car->gasOn);
    steps(1);
    EXPECT_FALSE(car->gasOn);
    EXPECT_FALSE(DriveInput::current().throttle());
}
