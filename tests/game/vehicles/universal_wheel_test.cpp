// Ray-cast wheel: suspension at the travel limits, slip and spin at rest, in the
// air, under brake, and the ride-on-cars mask.
#include <cmath>

#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

namespace {

struct Rig {
    eng::SceneObject* obj;
    eng::RigidBody* body;
    UniversalWheel* wheel;
};

// A body with one wheel mount at its origin; its own collider sits on "carz".
Rig wheelRig(const eng::Vec3& mountPos, bool gravity = false) {
    auto* o = eng::SceneObject::create("Rig");
    o->transform().setPosition(mountPos);
    auto* body = o->addComponent<eng::RigidBody>();
    body->setMass(300.0f);
    body->setUseGravity(gravity);
    body->setSleepingAllowed(false);
    auto* col = eng::SceneObject::create("collision", o);
    col->setLayer(eng::Layers::add("carz"));
    col->transform().setLocalPosition({0, 0.1f, 0});  // the mount sits inside it
    col->addComponent<eng::BoxCollider>()->setSize({1, 0.4f, 2});
    auto* mount = eng::SceneObject::create("FrontTireL", o);
    auto* w = mount->addComponent<UniversalWheel>();
    w->springPreload = 0.1f;
    return {o, body, w};
}

}  // namespace

struct SuspensionCase {
    const char* name;
    float groundBelowMount;  // in units added to the wheel radius
    bool contact;
    float compression;
};
void PrintTo(const SuspensionCase& c, std::ostream* os) { *os << c.name; }
class WheelSuspension : public VehicleTest, public ::testing::WithParamInterface<SuspensionCase> {};

TEST_P(WheelSuspension, CompressionAndLoadFollowTheGroundDistance) {
    ground();
    const auto& c = GetParam();
    const float r = 0.35f, travel = 0.2f, k = 4000.0f, damping = 3000.0f,
                dt = eng::Time::fixedDeltaTime();
    Rig rig = wheelRig({3, r + c.groundBelowMount, 7});  // away from the seams between ground tiles
    steps(1);
    UniversalWheel& w = *rig.wheel;
    EXPECT_EQ(w.HasContact(), c.contact);
    EXPECT_NEAR(w.Compression(), c.compression, 1e-3f);
    if (c.contact) {
        EXPECT_NEAR(w.SuspensionTravel(), c.groundBelowMount, 1e-3f);
        // Spring with preload, plus the damper seeing the rise from the extended start.
        const float comp = w.Compression();
        const float load = comp * k + k * 0.1f + (comp / dt) * damping / 10.0f;
        EXPECT_NEAR(w.GroundPressure(), load, load * 1e-3f + 1.0f);
    } else {
        EXPECT_FLOAT_EQ(w.SuspensionTravel(), travel);
        EXPECT_EQ(w.ForwardSlip(), 0.0f);
        EXPECT_EQ(w.SidewaySlip(), 0.0f);
    }
}
INSTANTIATE_TEST_SUITE_P(Travel, WheelSuspension,
                         ::testing::Values(SuspensionCase{"FullyExtended", 0.2f - 1e-4f, true,
                                                          0.0f},
                                           SuspensionCase{"HalfWay", 0.1f, true, 0.5f},
                                           SuspensionCase{"OneRadiusBelow", 0.0f, true, 1.0f},
                                           SuspensionCase{"CloserThanARadius", -0.05f, true, 1.25f},
                                           SuspensionCase{"InTheAir", 0.3f, false, 0.0f}));

TEST_F(VehicleTest, WheelInTheAirKeepsItsSpinAndPushesBackOnTheBody) {
    Rig rig = wheelRig({0, 10, 0});
    UniversalWheel& w = *rig.wheel;
    w.axisTorque = 500.0f;
    steps(10);
    const float spinning = w.RPM();
    EXPECT_GT(spinning, 0.0f);
    // Spinning the wheel up forward turns the body the other way about its axle.
    EXPECT_GT(std::fabs(rig.body->angularVelocity().x), 1e-4f);
    w.axisTorque = 0.0f;
    steps(2);
    const float coasting = w.RPM();
    steps(20);
    EXPECT_FLOAT_EQ(w.RPM(), coasting);
    EXPECT_EQ(w.ForwardSlip(), 0.0f);
}

TEST_F(VehicleTest, BrakeStopsTheSpinAtZeroAndNeverReversesIt) {
    Rig rig = wheelRig({0, 10, 0});
    UniversalWheel& w = *rig.wheel;
    w.axisTorque = 2000.0f;
    steps(20);
    ASSERT_GT(w.RPM(), 10.0f);
    w.axisTorque = 0.0f;
    w.axisBrake = 1e7f;
    steps(2);
    EXPECT_EQ(w.RPM(), 0.0f);
    steps(10);
    EXPECT_EQ(w.RPM(), 0.0f);
}

TEST_F(VehicleTest, CarStandingOnLevelGroundHasNoSlipAndNoSpin) {
    ground();
    PlayerCar* car = readyCar(false);
    ASSERT_TRUE(car);
    steps(100);
    for (int i = 0; i < 4; ++i) {
        UniversalWheel* w = car->wheel(i);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->HasContact());
        EXPECT_NEAR(w->ForwardSlip(), 0.0f, 0.02f);
        EXPECT_NEAR(w->SidewaySlip(), 0.0f, 0.02f);
        EXPECT_NEAR(w->RPM(), 0.0f, 0.5f);
        EXPECT_GT(w->Compression(), 0.1f);
        EXPECT_LT(w->Compression(), 0.9f);
    }
    EXPECT_LT(glm::length(car->body()->velocity()), 0.02f);
}

TEST_F(VehicleTest, BrakingOnTheGroundStopsTheCarWithoutReversingTheWheels) {
    ground();
    PlayerCar* car = readyCar(false);
    ASSERT_TRUE(car);
    car->setEnabled(false);  // the wheels alone, braked by hand
    car->body()->setVelocity({0, 0, 15});
    steps(5);
    bool reversed = false;
    for (int i = 0; i < 300; ++i) {
        for (int k = 0; k < 4; ++k) car->wheel(k)->axisBrake = 6000.0f;
        steps(1);
        for (int k = 0; k < 4; ++k) reversed |= car->wheel(k)->RPM() < -1.0f;
    }
    EXPECT_FALSE(reversed);
    EXPECT_LT(std::fabs(car->body()->velocity().z), 0.2f);
}

TEST_F(VehicleTest, RideOnCarsAddsTheCarLayerToTheGroundRay) {
    eng::Layers::add("carz");
    BaseVehicle::carzMask = 1 << eng::Layers::nameToLayer("carz");
    // A "carz" box under the wheel, no ground.
    auto* roof = eng::SceneObject::create("Roof");
    roof->setLayer(eng::Layers::nameToLayer("carz"));
    roof->transform().setPosition({0, -0.5f, 0});
    roof->addComponent<eng::BoxCollider>()->setSize({4, 1, 4});
    Rig rig = wheelRig({0, 0.45f, 0});
    steps(1);
    EXPECT_FALSE(rig.wheel->HasContact());
    rig.wheel->setRideOnCars(true);
    steps(1);
    EXPECT_TRUE(rig.wheel->HasContact());  // the roof, but never the rig's own box
    rig.wheel->setRideOnCars(false);
    steps(1);
    EXPECT_FALSE(rig.wheel->HasContact());
}
