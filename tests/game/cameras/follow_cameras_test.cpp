/*
 * Checks where the chase and road cameras stand and look relative to a scripted car. Tests place
 * the car in the feed, select a controller and advance it by physics steps, then read the camera
 * transform or the chase controller's own angle and distance. Offsets are measured from a pivot
 * above the car, so they stay comparable while the car moves. The chase yaw starts at 0 and closes
 * a fixed share of its gap per step, which is where the expected angles come from.
 */
#include <cmath>
#include <string>

#include "camera_test_support.h"
#include "game/cameras/road_camera_controller.h"
#include "game/cameras/tps_camera_controller.h"

namespace game::test {
namespace {

using CT = CameraController::ControllerType;

class FollowCameraTest : public CameraFixture {
  protected:
    // The cast is unchecked. It relies on the manager still holding its real chase controller in
    // this slot, so do not register recorders in these tests.
    TpsCameraController* chase() {
        return static_cast<TpsCameraController*>(mgr->GetController(CameraController::CT_TPS));
    }
    /// Camera offset from the pivot (1 m above the car's origin).
    eng::Vec3 offset() const {
        return camObj->transform().position() - (feed.car.position + eng::vec3::up);
    }
};

// The chase row's height agrees with 8.5 * sin(20 degrees) = 2.907, where 8.5 is the starting
// distance that the scroll test counts from.
struct Placement {
    CT type;
    float carYaw;
    float up, back;  // metres above / behind the pivot along the camera's heading
    float pitch;     // degrees, looking down
    float viewYaw;   // degrees
};

class FollowPlacementTest : public FollowCameraTest,
                            public ::testing::WithParamInterface<Placement> {};

TEST_P(FollowPlacementTest, FirstStepPutsTheCameraAboveAndBehindThePivot) {
    const Placement& c = GetParam();
    // Away from the origin, so an offset taken from the world instead of the car would fail.
    placeCar(eng::Vec3(10.0f, 0.5f, -20.0f), c.carYaw);
    mgr->SetController(c.type);
    step();
    eng::Vec3 off = offset();
    eng::Vec3 along = eng::euler(0.0f, c.viewYaw, 0.0f) * eng::vec3::forward;
    EXPECT_NEAR(off.y, c.up, 2e-3f);
    // The camera lies against the view heading, so the dot product is negative and is flipped to
    // compare with a positive distance.
    EXPECT_NEAR(-glm::dot(off, along), c.back, 2e-3f);
    eng::Vec3 f = cam().forward();
    EXPECT_NEAR(pitchOf(f), c.pitch, 0.01f);
    EXPECT_NEAR(yawOf(f), c.viewYaw, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowPlacementTest,
    ::testing::Values(Placement{CameraController::CT_TPS, 0.0f, 2.907f, 5.437f, 20.0f, 0.0f},
                      // The road camera ignores the car's heading.
                      Placement{CameraController::CT_ROAD, 0.0f, 9.642f, 8.491f, 40.0f, 0.0f},
                      Placement{CameraController::CT_ROAD, 135.0f, 9.642f, 8.491f, 40.0f, 0.0f}),
    [](const ::testing::TestParamInfo<Placement>& i) {
        // Test names must be unique and free of punctuation; the cast to int drops the decimal
        // point, giving for example "RoadYaw135".
        return std::string(i.param.type == CameraController::CT_TPS ? "Chase" : "Road") + "Yaw" +
               std::to_string(static_cast<int>(i.param.carYaw));
    });

TEST_F(FollowCameraTest, ChaseKeepsItsOffsetBehindACarOnAStraight) {
    mgr->SetController(CameraController::CT_TPS);
    placeCar(eng::vec3::zero, 0.0f);
    step();
    const eng::Vec3 first = offset();
    for (int i = 1; i <= 100; ++i) {
        placeCar(eng::Vec3(0.0f, 0.0f, 25.0f * 0.02f * static_cast<float>(i)), 0.0f);  // 90 km/h
        step();
    }
    // The car has moved 0.5 m per step, 50 m in all. Any smoothing of the position would show up
    // here as a growing offset.
    EXPECT_NEAR(eng::magnitude(offset() - first), 0.0f, 1e-3f);
    EXPECT_NEAR(pitchOf(cam().forward()), 20.0f, 0.01f);
}

TEST_F(FollowCameraTest, ChaseYawClosesFourPercentOfTheGapPerStep) {
    mgr->SetController(CameraController::CT_TPS);
    placeCar(eng::vec3::zero, 90.0f);
    for (int n = 1; n <= 50; ++n) {
        step();
        // After n steps 0.96^n of the gap is left: 3.6 degrees are covered after one step and
        // 7.056 after two.
        float expected = 90.0f * (1.0f - std::pow(0.96f, static_cast<float>(n)));
        ASSERT_NEAR(chase()->mRotY, expected, 0.01f) << "step " << n;
    }
    EXPECT_NEAR(yawOf(cam().forward()), chase()->mRotY, 0.01f);
}

TEST_F(FollowCameraTest, ChaseTrailsACarInASteadyTurnWithoutEverComingClose) {
    mgr->SetController(CameraController::CT_TPS);
    // 20 m/s round a 100 m circle: the heading turns about 0.229 degrees per step.
    const float radius = 100.0f, speed = 20.0f, dt = 0.02f;
    float minDistance = 1e9f, heading = 0.0f;
    for (int i = 0; i < 400; ++i) {
        // The circle starts at the origin heading along +z with its centre at x = 100, so the
        // angle travelled is also the car's yaw.
        float angle = speed * dt * static_cast<float>(i) / radius;  // radians
        heading = angle * eng::kRad2Deg;
        placeCar(eng::Vec3(radius * (1.0f - std::cos(angle)), 0.0f, radius * std::sin(angle)),
                 heading);
        step();
        minDistance = std::min(minDistance, eng::magnitude(cam().position() - feed.car.position));
    }
    // First-order lag: the camera settles behind the heading by rate * (1 - k) / k.
    float perStep = speed * dt / radius * eng::kRad2Deg;
    // 0.229 * 24 is about 5.5 degrees. After 400 steps the start-up error has died away and only
    // this lag remains.
    float lag = perStep * 0.96f / 0.04f;
    EXPECT_NEAR(chase()->mRotY, heading - lag, 0.05f);
    EXPECT_GT(minDistance, 5.0f);
}

TEST_F(FollowCameraTest, ChaseHoldsItsHeadingWhileTheCarFacesBackDownTheRoad) {
    mgr->SetController(CameraController::CT_TPS);
    placeCar(eng::vec3::zero, 30.0f);
    for (int i = 0; i < 20; ++i) step();
    // Twenty steps from 0 toward 30 give 30 * (1 - 0.96^20), about 16.7 degrees, so the yaw is
    // still on its way.
    float held = chase()->mRotY;
    feed.car.inversed = true;
    placeCar(eng::vec3::zero, 200.0f);
    for (int i = 0; i < 20; ++i) step();
    // The target stays at the last heading seen before the car was marked inversed; 200 is
    // ignored.
    EXPECT_NEAR(chase()->mLastY, 30.0f, 1e-4f);
    EXPECT_GT(chase()->mRotY, held);  // still closing on the old target, not swinging round
    EXPECT_LT(chase()->mRotY, 30.0f);
}

TEST_F(FollowCameraTest, ScrollCountsOncePerFrameAndStopsShortOfTheCar) {
    mgr->SetController(CameraController::CT_TPS);
    placeCar(eng::vec3::zero, 0.0f);
    feed.input.dmz = 0.1f;  // one notch toward the car
    frame();
    mgr->FixedUpdate();
    mgr->FixedUpdate();  // two steps in one frame
    mgr->Update();
    // One notch of 0.1 moves the camera 0.8 m. Counting it in both physics steps would give 6.9
    // instead of 7.7.
    EXPECT_NEAR(chase()->mDistance, 8.5f - 0.8f, 1e-4f);

    // At the same rate this asks for 40 m, far past the car, so only the lower limit can stop it.
    feed.input.dmz = 5.0f;
    step();
    EXPECT_FLOAT_EQ(chase()->mDistance, TpsCameraController::kMinDistance);
}

TEST_F(FollowCameraTest, WithoutACarAStepLeavesTheCameraWhereInitPutIt) {
    for (CT type : {CameraController::CT_TPS, CameraController::CT_ROAD}) {
        // GetTarget now returns false, so the step has no car to follow and the pose checked below
        // is the one set when the controller was selected.
        feed.hasCar = false;
        mgr->SetController(type);
        step();
        EXPECT_NEAR(eng::magnitude(cam().position() - eng::Vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f)
            << type;
        EXPECT_NEAR(pitchOf(cam().forward()), 60.0f, 0.01f) << type;
    }
}

}  // namespace
}  // namespace game::test
