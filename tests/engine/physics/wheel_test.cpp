// The built-in wheel collider under a 1200 kg body: resting, driving,
// braking, steering, and standing on "carz" bodies as the layer matrix says.
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "engine/physics/mesh_collider.h"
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
        freshWorld();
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
        freshWorld();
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

// The wheels of one car share what they can of their frames: a wheel turned, offset
// or steered unlike the others must still use its own.
TEST_F(Wheels, EachWheelKeepsItsOwnTurnCentreAndSteer) {
    bigGround();
    Car car = makeCar({0, 0.55f, 0});
    car.body->setUseGravity(false);  // hangs where it is, over flat ground
    car.obj->transform().setRotation(euler(0.0f, 30.0f, 0.0f));
    const float yaws[4] = {0.0f, 90.0f, 90.0f, 180.0f};  // the middle two alike
    const float steers[4] = {12.0f, -12.0f, 12.0f, 0.0f};
    for (size_t i = 0; i < 4; ++i) {
        WheelCollider& w = *car.wheels[i];
        w.sceneObject().transform().setLocalRotation(euler(0.0f, yaws[i], 0.0f));
        w.center = i == 1 ? Vec3(0.0f) : Vec3(0.1f * float(i + 1), 0.0f, 0.05f);
        w.setSteerAngle(steers[i]);
    }
    for (int k = 0; k < 3; ++k) {
        steps(1);
        car.body->setVelocity({0, 0, 0});
        car.body->setAngularVelocity({0, 0, 0});
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE("step " + std::to_string(k) + " wheel " + std::to_string(i));
            const WheelCollider& w = *car.wheels[i];
            const Transform& t = w.sceneObject().transform();
            const Quat r = t.rotation();
            const Vec3 up = r * vec3::up;
            WheelHit hit;
            ASSERT_TRUE(w.getGroundHit(hit));
            const Vec3 fwd = glm::angleAxis(glm::radians(steers[i]), up) * (r * vec3::forward);
            EXPECT_GT(glm::dot(hit.forwardDir, glm::normalize(Vec3(fwd.x, 0.0f, fwd.z))), 0.9999f);
            const Vec3 at = t.position() + r * w.center;
            EXPECT_NEAR(hit.point.x, at.x, 1e-4f);
            EXPECT_NEAR(hit.point.z, at.z, 1e-4f);
        }
    }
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

// Wheel rays keep the triangles of the ground mesh around each wheel between steps.
// Carried over a fine bumpy mesh with a kerb, a crate and the mesh moved and rebuilt
// part way, every wheel must still find what a plain ray cast finds from the same place.
TEST_F(Wheels, WheelRaysOverAFineMeshFindWhatARayCastFinds) {
    auto bumps = [](float amp) {
        std::vector<Vec3> v;
        std::vector<uint32_t> idx;
        constexpr int n = 60;  // 0.5 m cells over 30 m
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const float x = -15.0f + 0.5f * float(i), z = -15.0f + 0.5f * float(j);
                v.emplace_back(x, amp * std::sin(1.3f * x) * std::cos(0.7f * z), z);
            }
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                const uint32_t a = i * (n + 1) + j, b = a + n + 1;
                idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
            }
        return std::pair{v, idx};
    };
    auto* groundObj = SceneObject::create("Bumps");
    auto* ground = groundObj->addComponent<MeshCollider>();
    auto [gv, gi] = bumps(0.12f);
    ASSERT_TRUE(ground->setTriangles(gv, gi));
    // A kerb along the path, 0.2 m above the bumps, built of triangles too.
    auto* kerbObj = SceneObject::create("Kerb");
    kerbObj->transform().setPosition({1.2f, 0.25f, 0.0f});
    std::vector<Vec3> kv;
    std::vector<uint32_t> ki;
    for (int i = 0; i < 8; ++i)
        kv.emplace_back(i & 1 ? 0.15f : -0.15f, i & 2 ? 0.05f : -0.05f, i & 4 ? 12.0f : -12.0f);
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& f : faces) ki.insert(ki.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    ASSERT_TRUE(kerbObj->addComponent<MeshCollider>()->setTriangles(kv, ki));
    // A kinematic crate: a body under the rays that stays where it is through the step.
    box("Crate", {-1.5f, 0.1f, 4.0f}, {0.8f, 0.6f, 0.8f}, -1.0f);

    Car car = makeCar({0, 0.6f, -12.0f});
    car.obj->transform().find("collision")->setLocalPosition({0, 0.7f, 0});  // clear of the rays
    const int wheelLayer = Layers::nameToLayer("wheelCollider");
    ASSERT_GE(wheelLayer, 0);
    const unsigned mask = Physics::collisionMask(wheelLayer);
    int grounded = 0, onKerb = 0, onCrate = 0;
    for (int k = 0; k < 190; ++k) {
        if (k == 60)  // the mesh moved and turned by code while the wheels stand on it
            groundObj->transform().setPositionAndRotation({0.2f, 0.05f, 0.3f},
                                                          euler(0.0f, 4.0f, 1.0f));
        if (k == 120) {  // the mesh rebuilt with other bumps while the wheels stand on it
            auto [v2, i2] = bumps(0.2f);
            ASSERT_TRUE(ground->setTriangles(v2, i2));
        }
        const float z = -12.0f + 0.13f * float(k);
        const Vec3 pos(1.1f * std::sin(0.05f * float(k)), 0.55f, z);
        const Quat rot = euler(2.0f * std::sin(0.2f * float(k)), 15.0f * std::sin(0.03f * float(k)),
                               1.5f * std::cos(0.11f * float(k)));
        car.obj->transform().setPositionAndRotation(pos, rot);
        car.body->setVelocity({0, 0, 0});
        car.body->setAngularVelocity({0, 0, 0});
        steps(1);
        for (int w = 0; w < 4; ++w) {
            SCOPED_TRACE("step " + std::to_string(k) + " wheel " + std::to_string(w));
            const WheelCollider& wc = *car.wheels[size_t(w)];
            const Vec3 down = rot * -vec3::up;
            const Vec3 origin = pos + rot * wc.sceneObject().transform().localPosition();
            RaycastHit want;
            const bool hit =
                Physics::raycast(origin, down, wc.suspensionDistance + wc.radius, want, mask);
            WheelHit got;
            ASSERT_EQ(wc.getGroundHit(got), hit);
            if (!hit) continue;
            ++grounded;
            EXPECT_EQ(got.collider, want.collider);
            EXPECT_LT(glm::length(got.point - want.point), 1e-4f);
            EXPECT_GT(glm::dot(got.normal, want.normal), 0.9999f);
            onKerb += want.collider->sceneObject().name() == "Kerb";
            onCrate += want.collider->sceneObject().name() == "Crate";
        }
    }
    EXPECT_GT(grounded, 600);  // the case covers what it means to
    EXPECT_GT(onKerb, 10);
    EXPECT_GT(onCrate, 3);
}

// Traffic parks a car by making its body kinematic and switching its wheels off, and
// puts it back in play the other way round: the wheels must carry it as before.
TEST_F(Wheels, WheelsSwitchedOffAndOnAgainCarryTheirBodyAsBefore) {
    bigGround();
    Car ref = makeCar({-20, 0.7f, 0});
    Car car = makeCar({20, 0.7f, 0});
    steps(100);
    for (int round = 0; round < 3; ++round) {
        car.body->setIsKinematic(true);
        for (auto* w : car.wheels) w->setEnabled(false);
        steps(5);
        for (auto* w : car.wheels) EXPECT_FALSE(w->isGrounded());
        // Off and on twice before the world takes the change in.
        for (auto* w : car.wheels) w->setEnabled(true);
        car.wheels[1]->setEnabled(false);
        car.wheels[1]->setEnabled(true);
        car.obj->transform().setPosition({20, 0.7f, 0});
        car.body->setIsKinematic(false);
        steps(150);
        for (int i = 0; i < 4; ++i) {
            WheelHit hit;
            ASSERT_TRUE(car.wheels[i]->getGroundHit(hit)) << "round " << round << " wheel " << i;
            EXPECT_NEAR(hit.force, 1200.0f * 9.81f / 4.0f, 30.0f) << "wheel " << i;
        }
        // The same ride height as the car that stayed in play: each wheel springs its
        // quarter of the body, no more and no less.
        EXPECT_NEAR(car.obj->transform().position().y, ref.obj->transform().position().y, 0.002f)
            << "round " << round;
    }
}
