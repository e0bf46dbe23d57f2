// Rigid bodies: falling and resting, drag, force modes, teleports, kinematic
// pushing, stored fields, materials and refused input.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "physics_fixture.h"

using namespace eng;

// Small scenes are built from the fixture's helpers or from registry JSON, advanced a fixed number
// of steps, and then the bodies' state is compared with values worked out by hand. Setters and
// forces come before the steps that are to act on them, and gravity is switched off where it would
// blur the quantity under test. Two parameterised suites run one test body over a table of cases,
// for force modes and for collider shapes. Log counts and contact events are checked as well as
// positions, so a refusal or a lost contact shows even when the body ends up in the right place.
TEST_F(PhysicsTest, BoxFallsAndComesToRestOnPlane) {
    ground();
    auto* b = box("Box", {0, 3, 0}, {1, 1, 1}, 10.0f);
    auto* rb = b->getComponent<RigidBody>();
    steps(10);
    EXPECT_LT(rb->velocity().y, -1.0f);  // falling
    steps(140);
    // The box is 1 high, so its origin rests half of that above the plane at y = 0.
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    EXPECT_GT(glm::dot(b->transform().up(), vec3::up), 0.999f);
}

TEST_F(PhysicsTest, DragDividesVelocityEveryStep) {
    auto* b = box("Box", {0, 0, 0}, {1, 1, 1}, 1.0f);
    auto* rb = b->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->setDrag(2.0f);
    rb->setAngularDrag(1.0f);
    rb->setVelocity({10, 0, 0});
    rb->setAngularVelocity({0, 4, 0});
    steps(25);
    // The step length is read from the engine, so the expected values follow it if it changes.
    const float dt = Time::fixedDeltaTime();
    // Each step divides the velocity by (1 + drag * dt). With dt = 0.02 that is 10 / 1.04^25,
    // about 3.751. Smooth exponential decay would give about 3.679 and multiplying by (1 - drag *
    // dt) about 3.604, both far outside the tolerance, so this pins the exact formula.
    EXPECT_NEAR(rb->velocity().x, 10.0f / std::pow(1.0f + 2.0f * dt, 25.0f), 1e-3f);
    EXPECT_NEAR(rb->angularVelocity().y, 4.0f / std::pow(1.0f + 1.0f * dt, 25.0f), 1e-3f);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedDv;  // for 10 units on a 2 kg body over one 0.02 s step
};
// GoogleTest finds this overload by argument type and prints the case's name in a failure instead
// of its raw bytes.
void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }
// WithParamInterface adds only GetParam(), so the physics fixture stays the single test base.
class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityByMode) {
    auto* b = box("Box", {0, 0, 0}, {1, 1, 1}, 2.0f);
    auto* rb = b->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->addForce({10, 0, 0}, GetParam().mode);
    steps(1);
    // Velocity is read after a step because Force and Acceleration need a time span to act over.
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedDv, 1e-4f);
    steps(1);  // continuous modes do not carry over into the next step
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedDv, 1e-4f);
}
// The modes differ in whether mass and step length count. Force gives 10 / 2 * 0.02 = 0.1,
// Acceleration ignores mass for 10 * 0.02 = 0.2, Impulse ignores time for 10 / 2 = 5, and
// VelocityChange ignores both for 10.
INSTANTIATE_TEST_SUITE_P(All, ForceModes,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 0.1f},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 0.2f},
                                           ForceCase{"Impulse", ForceMode::Impulse, 5.0f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange,
                                                     10.0f}));

TEST_F(PhysicsTest, ForceOffCentreSpinsAndPointVelocityFollows) {
    auto* b = box("Box", {0, 0, 0}, {1, 1, 1}, 1.0f);
    auto* rb = b->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->addForceAtPosition({0, 0, 1}, {0.5f, 0, 0}, ForceMode::Impulse);
    // An impulse at +x pushing +z yaws the box toward -x (about -y).
    EXPECT_LT(rb->angularVelocity().y, -0.1f);
    // No step has run, so an impulse must show in the velocities at once. The point's velocity is
    // v + w x r: for an ideal unit cube of mass 1, w.y is -3, which adds 1.5 along z to the body's
    // own 1.
    Vec3 w = rb->angularVelocity();
    Vec3 expected = rb->velocity() + glm::cross(w, Vec3(0.5f, 0, 0));
    EXPECT_NEAR(glm::length(rb->getPointVelocity({0.5f, 0, 0}) - expected), 0.0f, 1e-4f);
    // Clearing the spin lets the torque's effect be read alone. VelocityChange bypasses inertia,
    // so 2 goes straight into the angular velocity, and the still unrotated body makes local y
    // equal world y.
    rb->setAngularVelocity({0, 0, 0});
    rb->addRelativeTorque({0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->angularVelocity().y, 2.0f, 1e-5f);
}

TEST_F(PhysicsTest, CentreOfMassOffsetIsAddedToComputedCentre) {
    auto* b = box("Body", {0, 5, 0}, {2, 1, 4}, 100.0f);
    // The child's collider has no body of its own and counts towards the parent's centre of mass.
    auto* child = SceneObject::create("Extra", b);
    child->transform().setLocalPosition({0, 0, 2});
    child->addComponent<BoxCollider>()->setSize({2, 1, 4});
    auto* rb = b->getComponent<RigidBody>();
    EXPECT_NEAR(rb->centerOfMass().z, 1.0f, 1e-4f);  // two equal boxes: halfway
    // The setter replaces the centre in local space rather than shifting it, so the computed value
    // is read first and the offset added to it. If it shifted, z would become 2 instead of the 1
    // checked below.
    rb->setCenterOfMass(rb->centerOfMass() + Vec3(0, -0.5f, 0));
    EXPECT_NEAR(rb->worldCenterOfMass().y, 4.5f, 1e-4f);
    EXPECT_NEAR(rb->worldCenterOfMass().z, 1.0f, 1e-4f);
    rb->setUseGravity(false);
    steps(3);  // the object itself does not move when the centre moves
    EXPECT_NEAR(b->transform().position().y, 5.0f, 1e-4f);
}

TEST_F(PhysicsTest, MovingTransformByCodeTeleportsAndKeepsVelocity) {
    auto* b = box("Box", {0, 0, 0}, {1, 1, 1}, 1.0f);
    auto* rb = b->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->setVelocity({1, 0, 0});
    steps(5);
    b->transform().setPosition({100, 20, 0});
    steps(1);
    // One step at 1 m/s adds 0.02 to the new position. Had the jump been taken as motion, nearly
    // 100 m in 0.02 s would have left a velocity near 5000.
    EXPECT_NEAR(b->transform().position().x, 100.02f, 1e-3f);
    EXPECT_NEAR(b->transform().position().y, 20.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsTransformAndPushesDynamicOnes) {
    ground();
    auto* pusher = box("Pusher", {-3, 1, 0}, {1, 2, 3}, -1.0f);
    auto* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5.0f);
    steps(10);
    auto* k = pusher->getComponent<RigidBody>();
    for (int i = 0; i < 100; ++i) {
        // The target is taken from the current position, so each move needs its own step: 100
        // moves of 0.05 carry the pusher from -3 to 2.
        k->movePosition(pusher->transform().position() + Vec3(0.05f, 0, 0));
        steps(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(pusher->transform().position().y, 1.0f, 1e-4f);  // gravity does not move it
    // The pusher's front face ends at 2.5, so a crate just touching it has its centre at 3. The
    // looser bound leaves room for overlap, yet a crate left behind at 0 fails.
    EXPECT_GT(crate->transform().position().x, 2.3f);
}

TEST_F(PhysicsTest, StoredFieldsAreReadFromJson) {
    auto c =
        ComponentRegistry::create("RigidBody", nlohmann::json::parse(R"({"mass": 1200, "drag": 0.05,
        "angularDrag": 0.5, "useGravity": false, "isKinematic": true, "centerOfMass": [0, -0.3, 0.1]})"));
    // The registry hands back a base pointer, and the fields can be read before the component is
    // attached to any object.
    auto* rb = dynamic_cast<RigidBody*>(c.get());
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass(), 1200.0f);
    EXPECT_FLOAT_EQ(rb->drag(), 0.05f);
    EXPECT_FLOAT_EQ(rb->angularDrag(), 0.5f);
    EXPECT_FALSE(rb->useGravity());
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_FLOAT_EQ(rb->centerOfMass().y, -0.3f);

    auto bc = ComponentRegistry::create(
        "BoxCollider",
        nlohmann::json::parse(
            R"({"center": [0, 1, 0], "size": [2, 3, 4], "isTrigger": true, "material": "Physics/roadmat"})"));
    auto* box = dynamic_cast<BoxCollider*>(bc.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), Vec3(2, 3, 4));
    EXPECT_EQ(box->center(), Vec3(0, 1, 0));
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(box->materialName(), "roadmat");
    // This compares pointers: the collider must share the loaded material, not hold an equal copy.
    EXPECT_EQ(box->sharedMaterial(), Resources::load<PhysicsMaterial>("Physics/roadmat"));
}

TEST_F(PhysicsTest, MaterialsLoadAsResourcesAndMissingOnesAreNull) {
    auto road = Resources::load<PhysicsMaterial>("Physics/roadmat");
    auto map = Resources::load<PhysicsMaterial>("Physics/mapmat");
    ASSERT_TRUE(road && map);
    EXPECT_EQ(road->name, "roadmat");
    EXPECT_GT(road->friction, map->friction);
    EXPECT_EQ(Resources::load<PhysicsMaterial>("Physics/nothing"), nullptr);
    auto bad = PhysicsMaterial::fromJson(
        nlohmann::json::parse(R"({"name": "x", "friction": -1, "bounciness": 3})"));
    // The two bad values are treated differently: a negative friction is replaced by 0.6 rather
    // than raised to 0, while a bounciness above the range is cut to 1.
    EXPECT_FLOAT_EQ(bad->friction, 0.6f);
    EXPECT_FLOAT_EQ(bad->bounciness, 1.0f);
}

TEST_F(PhysicsTest, FrictionOfMaterialsDecidesSliding) {
    // A box slid over ice-like ground keeps going; over grippy ground it stops.
    auto run = [&](float friction) {
        // Each run needs an empty world, or the second box would meet the first run's ground and
        // box.
        freshWorld();
        auto* g = ground();
        auto mat = std::make_shared<PhysicsMaterial>("m", friction, 0.0f);
        g->getComponent<BoxCollider>()->setSharedMaterial(mat);
        auto* b = box("Box", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
        // Both surfaces get the same material, so the pair's friction is 0 or 1 whether the two
        // values are averaged, multiplied or reduced to the smaller or larger.
        b->getComponent<BoxCollider>()->setSharedMaterial(mat);
        steps(5);
        b->getComponent<RigidBody>()->setVelocity({5, 0, 0});
        steps(50);
        return b->transform().position().x;
    };
    // Fifty steps are one second, so without friction the box travels about 5. With friction 1 it
    // stops after v^2 / (2g), roughly 25 / 19.6 = 1.3.
    EXPECT_GT(run(0.0f), 4.5f);
    EXPECT_LT(run(1.0f), 2.0f);
}

TEST_F(PhysicsTest, InlineMeshColliderCarriesABox) {
    auto* road = SceneObject::create("Road");
    // Two triangles form a 20 by 20 square at y = 0, both wound to face up: for the first, (20, 0,
    // 20) x (20, 0, 0) = (0, 400, 0).
    auto c = ComponentRegistry::create(
        "MeshCollider",
        nlohmann::json::parse(
            R"({"vertices": [[-10, 0, -10], [10, 0, -10], [10, 0, 10], [-10, 0, 10]], "indices": [0, 2, 1, 0, 3, 2]})"));
    road->attach(std::move(c), true);
    auto* b = box("Box", {2, 2, 3}, {1, 1, 1}, 1.0f);
    steps(100);
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, BadInputIsRefusedWithOneLogLine) {
    auto* b = box("Box", {0, 0, 0}, {1, 1, 1}, 3.0f);
    auto* rb = b->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->setMass(0.0f);
    rb->setMass(-5.0f);
    EXPECT_FLOAT_EQ(rb->mass(), 3.0f);
    // Zero and negative mass are each reported, and the old mass stays in force.
    EXPECT_EQ(Log::count("[physics] rigid body mass"), 2);

    float nan = std::nanf("");
    rb->addForce({nan, 0, 0});
    rb->addForceAtPosition({1, 0, 0}, {0, nan, 0});
    rb->setVelocity({nan, nan, nan});
    rb->addTorque({0, 0, nan});
    // Four calls carry a NaN but only one line is logged, unlike the mass refusals above, which
    // log per call.
    EXPECT_EQ(Log::count("[physics] non-finite"), 1);
    steps(2);
    EXPECT_TRUE(isFinite(b->transform().position()));
    // Exact zero shows that a bad call is dropped whole, including the finite force that came with
    // a NaN position.
    EXPECT_EQ(rb->velocity(), Vec3(0.0f));

    auto* mo = SceneObject::create("Mesh");
    mo->transform().setPosition({0, 0, 5});
    auto* m = mo->addComponent<MeshCollider>();
    EXPECT_FALSE(m->setTriangles({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 1, 2}));  // no area
    EXPECT_FALSE(m->setTriangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 5}));  // bad index
    EXPECT_FALSE(m->setTriangles({{0, 0, 0}, {1, 0, 0}}, {0, 1}));
    EXPECT_EQ(Log::count("[physics] mesh collider refused"), 3);
    EXPECT_FALSE(m->hasGeometry());
    // The ray passes over local (0.2, 0.2), inside the triangle of the first three vertices in the
    // bad-index case, so it would hit if any of that data had been kept. The box at the origin is
    // out of its way.
    EXPECT_FALSE(Physics::raycast({0.2f, 1, 5.2f}, {0, -1, 0}, 5.0f));
}

struct ShapeCase {
    const char* name;
    const char* type;
    const char* fields;
    float scale;
    float restY;  // height of the object's origin when resting on y = 0
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
// Same arrangement as ForceModes, with shapes as the parameter.
class ShapeRest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeRest, EachShapeRestsOnTheGroundAtItsSize) {
    const ShapeCase& c = GetParam();
    ground();
    auto* o = SceneObject::create("Shape");
    o->transform().setPosition({0, 3, 0});
    o->transform().setLocalScale(Vec3(c.scale));
    // Type and fields come from the case, so JSON reading is tested along with the resting height.
    o->attach(ComponentRegistry::create(c.type, nlohmann::json::parse(c.fields)), true);
    o->addComponent<RigidBody>()->setMass(5.0f);
    steps(150);
    EXPECT_NEAR(o->transform().position().y, c.restY, 0.04f);
}
// The rest height is the distance from the origin down to the shape's lowest point. The scaled box
// is 2 tall with its centre lifted to 0.5 * 2 = 1, so its bottom lies at the origin. The capsule's
// height of 3 includes its caps, giving 1.5, and the pyramid's base is already at local y = 0.
INSTANTIATE_TEST_SUITE_P(
    All, ShapeRest,
    ::testing::Values(
        ShapeCase{"Box", "BoxCollider", R"({"size": [1, 2, 1]})", 1.0f, 1.0f},
        ShapeCase{"ScaledBoxWithCentre", "BoxCollider",
                  R"({"size": [1, 1, 1], "center": [0, 0.5, 0]})", 2.0f, 0.0f},
        ShapeCase{"Sphere", "SphereCollider", R"({"radius": 0.5})", 1.0f, 0.5f},
        ShapeCase{"UprightCapsule", "CapsuleCollider",
                  R"({"radius": 0.5, "height": 3, "direction": 1})", 1.0f, 1.5f},
        ShapeCase{
            "HullOfDynamicMesh", "MeshCollider",
            R"({"vertices": [[-1,0,-1],[1,0,-1],[1,0,1],[-1,0,1],[0,1,0]], "indices": [0,1,4, 1,2,4, 2,3,4, 3,0,4]})",
            1.0f, 0.0f}));

// Parking a body (kinematic) and putting it back in play switch it in place:
// it must leave its contacts while parked and find them again when dynamic,
// even without moving (its pairs are found again, not left to its next move).
TEST_F(PhysicsTest, KinematicSwitchInPlaceKeepsContactsRight) {
    ground();
    auto* b = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
    auto* onCrate = b->addComponent<EventLog>();
    auto* rb = b->getComponent<RigidBody>();
    steps(30);
    // Repeated events are folded, so thirty steps of contact leave a single stay. Taking the log
    // also empties it, so each later check sees only what happened since.
    EXPECT_EQ(onCrate->takeFolded(), (std::vector<std::string>{"enter:Ground", "stay:Ground"}));

    rb->setIsKinematic(true);  // parked where it stands: a kinematic body meets no static
    steps(3);
    EXPECT_EQ(onCrate->takeFolded(), (std::vector<std::string>{"exit:Ground"}));
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.01f);

    rb->setIsKinematic(false);  // back in play without a move: rests on the ground again
    // Starts above the resting height so that the first step replaces it; the minimum catches a
    // brief sink that the final position would hide.
    float lowest = 1.0f;
    for (int i = 0; i < 60; ++i) {
        steps(1);
        lowest = std::min(lowest, b->transform().position().y);
    }
    EXPECT_GT(lowest, 0.49f);  // held from the first step, not after sinking in
    EXPECT_EQ(onCrate->takeFolded(), (std::vector<std::string>{"enter:Ground", "stay:Ground"}));
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);

    // Parked far away and brought back moving, as traffic is.
    rb->setIsKinematic(true);
    b->transform().setPosition({0, 500, 0});
    steps(2);
    EXPECT_EQ(onCrate->takeFolded(), (std::vector<std::string>{"exit:Ground"}));
    rb->setIsKinematic(false);
    // Set down 0.1 above its resting height, the crate has to fall and make a new contact. The
    // velocity is given after the switch to dynamic.
    b->transform().setPosition({5, 0.6f, 0});
    rb->setVelocity({0, 0, 3});
    steps(30);
    // Only the first event is fixed, since landing while sliding may add others after it.
    EXPECT_EQ(onCrate->takeFolded().front(), "enter:Ground");
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
    // Thirty steps at 3 m/s would cover 1.8 without friction; the lower bound allows for slowing
    // on the ground.
    EXPECT_GT(b->transform().position().z, 0.5f);
}
