// The autopilot drives a whole bend through the input fields only.
#include <cmath>

#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

namespace {

// 200 m straight, a 90 degree right bend of radius 60 m, 300 m straight along +x.
std::vector<eng::Vec3> bendRoad() {
    std::vector<eng::Vec3> p;
    // Stops at z = 150, because the arc supplies the point at z = 200 itself; a duplicate would
    // give a segment of no length.
    for (float z = 0.0f; z < 200.0f; z += 50.0f) p.push_back({0, 0, z});
    const float r = 60.0f;
    for (int i = 0; i <= 8; ++i) {
        // Nine points, 11.25 degrees apart, end at (60, 0, 260), where the last straight takes
        // over.
        const float a = 1.5707964f * static_cast<float>(i) / 8.0f;
        p.push_back({r - r * std::cos(a), 0, 200.0f + r * std::sin(a)});
    }
    for (float x = r + 50.0f; x <= r + 300.0f; x += 50.0f) p.push_back({x, 0, 200.0f + r});
    return p;
}

}  // namespace

TEST_F(VehicleTest, AutopilotFollowsTheRoadThroughABend) {
    ground(1200.0f, 1200.0f, 0.0f, 0.0f);
    eng::SplineGroup* road = track(bendRoad());
    PlayerCar* car = spawnCar();
    ASSERT_TRUE(car);
    Autopilot::SetEnabled(true);
    float worstOffset = 0.0f;
    bool reachedEnd = false;
    // At most 3000 steps, so a stuck car ends the test instead of hanging it.
    for (int i = 0; i < 60 * 50 && !reachedEnd; ++i) {
        steps(1);
        const eng::Vec3 p = car->getPosition();
        const eng::Vec3 onRoad = road->positionAt(road->nearestFraction(p));
        worstOffset =
            std::max(worstOffset, glm::length(eng::Vec3(p.x - onRoad.x, 0, p.z - onRoad.z)));
        // The road runs on to x = 360, so the car is judged before reaching its end.
        reachedEnd = p.x > 300.0f;
    }
    EXPECT_TRUE(reachedEnd);
    EXPECT_LT(worstOffset, 4.0f);
    EXPECT_FALSE(PlayerCar::ileft || PlayerCar::iright);
    Autopilot::SetEnabled(false);
    // The inputs are static, so switching off must release them.
    EXPECT_FALSE(PlayerCar::iup);
    EXPECT_EQ(PlayerCar::isteer, 0.0f);
}
