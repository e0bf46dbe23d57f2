// The built-in wheel collider under a 1200 kg body: resting, driving,
// braking, steering, and standing on "carz" bodies as the layer matrix says.
#include <array>
#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "engine/physics/wheel_collider.h"
#include "physics_fixture.h"

using namespace eng;

class Wheels : public PhysicsTest {
  protected:
    struct Car {
        SceneObject* obj;
        RigidBody* body;
        std::array<WheelCollider*, 4> wheels;  // FL, FR, RL, RR
        float speed() const { return glm::dot(body->velocity(), obj->transform().forward()); }
    };
    static Car makeCar(const Vec3& pos) {
        Car c;
        c.obj = SceneObject::create("Car");
        c.obj->transform().setPosition(pos);
        c.body = c.obj->addComponent<RigidBody>();
        c.body->setMass(1200.0f);
        c.body->setDrag(0.0f);
        auto* shell = SceneObject::create("collision", c.obj);
        shell->transform().setLocalPosition({0, 0.4f, 0});
        shell->addComponent<BoxCollider>()->setSize({1.8f, 0.8f, 4.2f});
        const Vec3 mounts[4] = {
            {-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
        for (int i = 0; i < 4; ++i) {
            auto* w = SceneObject::create("Wheel" + std::to_string(i), c.obj);
            w->transform().setLocalPosition(mounts[i]);
            auto made = ComponentRegistry::create(
                "WheelCollider",
                nlohmann::json::parse(
                    R"({"radius": 0.35, "suspensionDistance": 0.3, "spring": 35000, "damper": 4500,
                    "targetPosition": 0.5, "mass": 20})"));
            c.wheels[i] = static_cast<WheelCollider*>(w->attach(std::move(made), true));
        }
        c.body->setCenterOfMass(c.body->centerOfMass() + Vec3(0, -0.3f, 0));
        return c;
    }
    static SceneObject* bigGround() { return box("Ground", {0, -0.5f, 0}, {400, 1, 400}); }
};

TEST_F(Wheels, FourWheelBodyRestsLevel) {
    bigGround();
    Car car = makeCar({0, 0.7f, 0});
    steps(150);
    for (auto* w : car.wheels) {
        EXPECT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.force, 1200.0f * 9.81f / 4.0f, 30.0f);
        EXPECT_EQ(hit.collider->sceneObject().name(), "Ground");
        Vec3 p;
        Quat q;
        w->getWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.03f);  // the visible wheel sits on the ground
    }
    EXPECT_LT(glm::length(car.body->velocity()), 0.05f);
    EXPECT_GT(car.obj->transform().up().y, 0.999f);
    EXPECT_NEAR(car.obj->transform().position().y, 0.5f, 0.05f);
}

TEST_F(Wheels, MotorTorqueDrivesForward) {
    bigGround();
    Car car = makeCar({0, 0.55f, 0});
    steps(50);
    car.wheels[2]->setMotorTorque(600.0f);
    car.wheels[3]->setMotorTorque(600.0f);
    steps(150);
    EXPECT_GT(car.speed(), 3.0f);
    EXPECT_GT(car.obj->transform().position().z, 4.0f);
    EXPECT_NEAR(car.obj->transform().position().x, 0.0f, 0.2f);
    EXPECT_GT(car.obj->transform().up().y, 0.99f);
    EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
    Vec3 p;
    Quat spun, still;
    car.wheels[2]->getWorldPose(p, spun);
    EXPECT_GT(angle(spun, car.obj->transform().rotation()), 0.0f);
    (void)still;
}

TEST_F(Wheels, BrakeTorqueStopsTheCarSoonerThanCoasting) {
    auto run = [&](float brake) {
        Engine::shutdown();
        physics::shutdown();
        Engine::init();
        physics::install();
        bigGround();
        Car car = makeCar({0, 0.55f, -100});
        steps(50);
        car.body->setVelocity({0, 0, 15});
        for (auto* w : car.wheels) w->setBrakeTorque(brake);
        steps(200);
        return std::pair{car.speed(), car.obj->transform().position().z + 100.0f};
    };
    auto [coastSpeed, coastDist] = run(0.0f);
    auto [brakeSpeed, brakeDist] = run(3000.0f);
    EXPECT_GT(coastSpeed, 12.0f);
    EXPECT_LT(std::fabs(brakeSpeed), 0.3f);
    EXPECT_LT(brakeDist, 0.6f * coastDist);
}

TEST_F(Wheels, SteeringTurnsRight) {
    bigGround();
    Car car = makeCar({0, 0.55f, 0});
    steps(50);
    car.wheels[2]->setMotorTorque(400.0f);
    car.wheels[3]->setMotorTorque(400.0f);
    car.wheels[0]->setSteerAngle(20.0f);
    car.wheels[1]->setSteerAngle(20.0f);
    steps(200);
    EXPECT_GT(car.obj->transform().forward().x, 0.3f);
    EXPECT_GT(car.obj->transform().position().x, 1.0f);
    EXPECT_GT(car.obj->transform().up().y, 0.98f);
    Vec3 p;
    Quat q;
    car.wheels[0]->getWorldPose(p, q);
    EXPECT_NEAR(angle(q * vec3::right, car.obj->transform().right()), 20.0f,
                0.5f);  // spin keeps the axle
}

TEST_F(Wheels, StandsOnCarzBodiesOnlyWhenTheMatrixAllowsIt) {
    int carz = Layers::add("carz");
    int wheel = Layers::nameToLayer("wheelCollider");
    ASSERT_GE(wheel, 0);
    auto run = [&](bool allow) {
        Engine::shutdown();
        physics::shutdown();
        Engine::init();
        physics::install();
        bigGround();
        box("Roof", {0, 0.5f, 0}, {3, 1, 6})->setLayer(carz);
        Physics::ignoreLayerCollision(carz, wheel, !allow);
        Car car = makeCar({0, 1.6f, 0});
        car.obj->setLayerRecursive(carz);
        steps(150);
        int grounded = 0;
        for (auto* w : car.wheels) grounded += w->isGrounded();
        return std::pair{grounded, car.obj->transform().position().y};
    };
    auto [onGrounded, onY] = run(true);
    EXPECT_EQ(onGrounded, 4);
    EXPECT_NEAR(onY, 1.5f, 0.06f);  // on its wheels on top of the roof
    auto [offGrounded, offY] = run(false);
    EXPECT_EQ(offGrounded, 0);  // rays pass through: the shell lies on the roof
    EXPECT_NEAR(offY, 1.0f, 0.06f);
}

// Wheel rays keep the static objects near each car between steps: a static
// floor moved, removed or added by code must be seen on the next step.
TEST_F(Wheels, WheelRaysSeeStaticGeometryMovedOrAddedByCode) {
    SceneObject* floor = box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Car car = makeCar({0, 0.55f, 0});
    car.body->setUseGravity(false);  // hangs where it is: only the rays change
    steps(5);
    car.body->setVelocity({0, 0, 0});
    auto grounded = [&] {
        int n = 0;
        for (auto* w : car.wheels) n += w->isGrounded() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(grounded(), 4);
    floor->transform().setPosition({0, -0.5f, 40});  // moved away
    steps(1);
    EXPECT_EQ(grounded(), 0);
    SceneObject* plank = box("Plank", {0, -0.5f, -1.4f}, {3, 1, 1});  // under the rear axle
    steps(1);
    EXPECT_EQ(grounded(), 2);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[2]->getGroundHit(hit));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Plank");
    plank->getComponent<BoxCollider>()->setEnabled(false);
    steps(1);
    EXPECT_EQ(grounded(), 0);
    floor->transform().setPosition({0, -0.5f, 0});
    steps(1);
    EXPECT_EQ(grounded(), 4);
    // Switched off, moved and switched on again (a road block put aside and reused).
    floor->setActive(false);
    steps(1);
    EXPECT_EQ(grounded(), 0);
    floor->transform().setPosition({0, -0.5f, 40});
    floor->setActive(true);
    steps(1);
    EXPECT_EQ(grounded(), 0);
    floor->setActive(false);
    floor->transform().setPosition({0, -0.5f, 0});
    floor->setActive(true);
    steps(1);
    EXPECT_EQ(grounded(), 4);
}
