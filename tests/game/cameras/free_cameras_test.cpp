/*
 * Checks the orbit, free and menu cameras, whose view does not depend on the car's heading. Tests
 * write mouse and key values into the scripted feed, run frames, and read back the controllers'
 * angles or the camera transform. Feed input stays set until a test changes it, so each further
 * frame applies it again. Angles live in the controllers, which is why some tests set or read them
 * there rather than on the camera.
 */
#include <string>

#include "camera_test_support.h"
#include "game/cameras/free_camera_controller.h"
#include "game/cameras/orbit_camera_controller.h"

namespace game::test {
namespace {

class FreeCamerasTest : public CameraFixture {
  protected:
    OrbitCameraController* orbit() {
        return static_cast<OrbitCameraController*>(mgr->GetController(CameraController::CT_ORBIT));
    }
    FreeCameraController* freeCam() {
        return static_cast<FreeCameraController*>(mgr->GetController(CameraController::CT_FREE));
    }
    // Runs Update without a physics step, which is enough because these cameras do their work per
    // frame.
    void runFrame(float dt = 0.02f) {
        frame(dt);
        mgr->Update();
    }
};

TEST_F(FreeCamerasTest, OrbitStartsBehindTheCarOnTheWorldsBackSide) {
    placeCar(eng::vec3::zero, 70.0f);  // the orbit ignores the car's heading
    mgr->SetController(CameraController::CT_ORBIT);
    runFrame();
    // The pivot is 1 m above the car and the camera 5 m behind it along world z. Following the 70
    // degree heading would put it near (-4.7, 1, -1.7) instead.
    EXPECT_NEAR(eng::magnitude(cam().position() - eng::Vec3(0.0f, 1.0f, -5.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(eng::magnitude(cam().forward() - eng::vec3::forward), 0.0f, 1e-4f);
}

TEST_F(FreeCamerasTest, OrbitTurnsOnlyWhileButtonOneIsHeldAndClampsItsPitch) {
    mgr->SetController(CameraController::CT_ORBIT);
    feed.input.dmx = 10.0f;
    feed.input.dmy = 10.0f;
    placeCar(eng::Vec3(4.0f, 0.0f, 8.0f), 0.0f);
    runFrame();
    EXPECT_FLOAT_EQ(orbit()->mRotX, 0.0f);
    EXPECT_FLOAT_EQ(orbit()->mRotY, 0.0f);
    EXPECT_NEAR(eng::magnitude(cam().position() - eng::Vec3(4.0f, 1.0f, 3.0f)), 0.0f,
                1e-4f);  // still follows

    feed.input.button1 = true;
    runFrame();
    // Horizontal motion counts 4 degrees per unit, vertical 1 degree with the sign flipped: 10
    // becomes 40 and -10.
    EXPECT_FLOAT_EQ(orbit()->mRotX, 40.0f);
    EXPECT_FLOAT_EQ(orbit()->mRotY, -10.0f);
    // -10 + 100 = 90, which is cut to the limit of 80.
    feed.input.dmy = -100.0f;
    runFrame();
    EXPECT_FLOAT_EQ(orbit()->mRotY, 80.0f);
    // Looking at the pivot from 5 m.
    eng::Vec3 pivot = feed.car.position + eng::vec3::up;
    EXPECT_NEAR(eng::magnitude(cam().position() - pivot), 5.0f, 1e-4f);
    EXPECT_NEAR(eng::magnitude(cam().forward() - eng::normalizeSafe(pivot - cam().position())),
                0.0f, 1e-4f);
}

// Two rows press opposite keys together: up wins over down, and left wins over right.
struct FreeMove {
    bool up, down, left, right;
    eng::Vec3 expected;  // camera axes, metres after one second
};

// Names are picked by row index, so this list must keep the order and length of the Values below;
// an extra row would read past its end.
std::string freeMoveName(const ::testing::TestParamInfo<FreeMove>& i) {
    static const char* const names[] = {"UpAndDownGoForward", "DownGoesBack", "LeftAndRightGoLeft",
                                        "RightGoesRight"};
    return names[i.index];
}

class FreeMoveTest : public FreeCamerasTest, public ::testing::WithParamInterface<FreeMove> {};

TEST_P(FreeMoveTest, ArrowKeysMoveAlongTheCamerasOwnAxes) {
    const FreeMove& c = GetParam();
    // Turned by 90 degrees so that the camera's axes differ from the world's and a move along
    // world axes would fail.
    cam().setPositionAndRotation(eng::vec3::zero, eng::euler(0.0f, 90.0f, 0.0f));
    // The controller keeps its own yaw, so it is set to agree with the transform.
    freeCam()->mYaw = 90.0f;
    mgr->SetController(CameraController::CT_FREE);
    feed.input.up = c.up;
    feed.input.down = c.down;
    feed.input.left = c.left;
    feed.input.right = c.right;
    for (int i = 0; i < 10; ++i) runFrame(0.1f);
    // Turns the world displacement back into camera axes: going forward 5 m at yaw 90 ends at
    // world (5, 0, 0), which becomes (0, 0, 5).
    eng::Vec3 local = glm::inverse(eng::euler(0.0f, 90.0f, 0.0f)) * cam().position();
    EXPECT_NEAR(eng::magnitude(local - c.expected), 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeMoveTest,
                         ::testing::Values(FreeMove{true, true, false, false, {0, 0, 5}},
                                           FreeMove{false, true, false, false, {0, 0, -5}},
                                           FreeMove{false, false, true, true, {-5, 0, 0}},
                                           FreeMove{false, false, false, true, {5, 0, 0}}),
                         freeMoveName);

TEST_F(FreeCamerasTest, FreePitchStaysWithinEightyDegreesAndCarriesOver) {
    mgr->SetController(CameraController::CT_FREE);
    // Negative dmy raises the pitch, and positive pitch looks down; 100 degrees is cut to 80.
    feed.input.dmy = -100.0f;
    runFrame();
    EXPECT_FLOAT_EQ(freeCam()->mPitch, 80.0f);
    feed.input.dmy = 1000.0f;
    runFrame();
    EXPECT_FLOAT_EQ(freeCam()->mPitch, -80.0f);
    EXPECT_NEAR(pitchOf(cam().forward()), -80.0f, 0.01f);

    // Leaving and coming back runs Deinit and Init again, and neither may reset the stored pitch.
    mgr->SetController(CameraController::CT_TPS);
    mgr->SetController(CameraController::CT_FREE);
    EXPECT_FLOAT_EQ(freeCam()->mPitch, -80.0f);
}

TEST_F(FreeCamerasTest, MenuCameraSitsAtTheOriginUnrotated) {
    cam().setPositionAndRotation(eng::Vec3(5.0f, 5.0f, 5.0f), eng::euler(10.0f, 20.0f, 30.0f));
    // No frame is run afterwards, so selecting the controller must place the camera by itself.
    mgr->SetController(CameraController::CT_MENU);
    EXPECT_NEAR(eng::magnitude(cam().position()), 0.0f, 1e-6f);
    EXPECT_NEAR(eng::angle(cam().rotation(), eng::identityQuat()), 0.0f, 0.01f);
}

}  // namespace
}  // namespace game::test
