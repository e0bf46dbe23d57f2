// Entity manager: registered types, numbering, the unknown-type error, copies
// of given models, lookups by object, tear-down.
#include "game/world/entity_manager.h"

#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

// ET_COUNT doubles as the answer for a name that is not registered, so callers must compare with
// it before using the type.
TEST_F(VehicleTest, EntityTypesAreKnownByName) {
    EntityManager em;
    EXPECT_EQ(em.getEntityTypeFromName("PlayerCar"), GameEntity::ET_PLAYER);
    EXPECT_EQ(em.getEntityTypeFromName("AICar"), GameEntity::ET_AICAR);
    EXPECT_EQ(em.getEntityTypeFromName("Bus"), GameEntity::ET_COUNT);
    EXPECT_NE(em.getEntitySeed(GameEntity::ET_PLAYER), nullptr);
}

TEST_F(VehicleTest, VehiclesAreNumberedInCreationOrder) {
    EntityManager em;
    BaseVehicle* a =
        em.addVehicle(GameEntity::ET_PLAYER, VehicleController::CT_INPUT, nullptr, {0, 0, 0});
    BaseVehicle* b =
        em.addVehicle(GameEntity::ET_PLAYER, VehicleController::CT_INPUT, nullptr, {10, 0, 0});
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // mIndex is the position in the manager's list, so getVehicle(mIndex) gives the same vehicle
    // back. An index past the end gives null.
    EXPECT_EQ(a->mIndex, 0);
    EXPECT_EQ(b->mIndex, 1);
    EXPECT_EQ(em.getTotalVehicles(), 2);
    EXPECT_EQ(em.getVehicle(0), a);
    EXPECT_EQ(em.getVehicle(1), b);
    EXPECT_EQ(em.getVehicle(2), nullptr);
    EXPECT_FLOAT_EQ(b->getPosition().x, 10.0f);
    EXPECT_FALSE(a->isAI());
}

// A failed call returns null and leaves the list alone, so no index is used up.
TEST_F(VehicleTest, UnknownTypeLogsAndMakesNothing) {
    EntityManager em;
    EXPECT_EQ(em.addVehicle(GameEntity::ET_COUNT, VehicleController::CT_DUMMY, nullptr, {0, 0, 0}),
              nullptr);
    EXPECT_EQ(em.getTotalVehicles(), 0);
    EXPECT_TRUE(eng::Log::contains("Vehicle type not Found!"));
}

TEST_F(VehicleTest, BaseFactoryLogsAndMakesNothing) {
    // The base class can be created and called, but it builds nothing; factories such as
    // PlayerCarFactory do the real work.
    EntityFactory f;
    EXPECT_EQ(f.CreateVehicle({}, false, nullptr, {0, 0, 0}), nullptr);
    EXPECT_TRUE(eng::Log::contains("EntityFactory"));
}

TEST_F(VehicleTest, GivenModelIsCopiedNeverChanged) {
    EntityManager em;
    auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
    ASSERT_TRUE(model);
    // The original stands at z = -50, far from the requested place, so moving it by mistake
    // instead of a copy would show in its position.
    eng::SceneObject* original = eng::instantiate(*model, {0, 0, -50}, eng::Quat(1, 0, 0, 0));
    BaseVehicle* v = em.addVehicle(GameEntity::ET_PLAYER, VehicleController::CT_INPUT,
                                   EntityModel{nullptr, original}, {5, 0, 5});
    ASSERT_TRUE(v);
    EXPECT_NE(v->getModel(), original);
    EXPECT_FLOAT_EQ(original->transform().position().z, -50.0f);
    EXPECT_FLOAT_EQ(v->getPosition().z, 5.0f);
}

TEST_F(VehicleTest, VehicleOfAnObjectComesFromItsComponent) {
    EntityManager em;
    auto* plain = eng::SceneObject::create("Plain");
    EXPECT_EQ(EntityManager::getVehicle(plain), nullptr);
    // This car was not made by a manager. The lookup is static and reads the object's component,
    // so it works for such cars too.
    auto* loose = eng::SceneObject::create("Loose");
    auto* car = loose->addComponent<PlayerCar>();
    EXPECT_EQ(EntityManager::getVehicle(loose), car);  // not in any list
}

TEST_F(VehicleTest, DeinitDestroysEveryVehicleAndStopsRegistering) {
    // The manager outlives its deinit here, which lets the test question it afterwards.
    auto em = std::make_unique<EntityManager>();
    BaseVehicle* v =
        em->addVehicle(GameEntity::ET_PLAYER, VehicleController::CT_INPUT, nullptr, {0, 0, 0});
    ASSERT_TRUE(v);
    eng::SceneObject* obj = v->getModel();
    EXPECT_EQ(eng::SceneObject::find("PlayerCar"), obj);
    em->deinit();
    // The objects are looked for only after a step, when their destruction has gone through.
    steps(1);
    EXPECT_EQ(eng::SceneObject::find("PlayerCar"), nullptr);
    EXPECT_EQ(em->getTotalVehicles(), 0);
    // Registering after deinit has no effect: the name is still unknown and gives ET_COUNT.
    em->registerEntity("PlayerCar", GameEntity::ET_PLAYER, std::make_unique<PlayerCarFactory>());
    EXPECT_EQ(em->getEntityTypeFromName("PlayerCar"), GameEntity::ET_COUNT);
}

TEST_F(VehicleTest, TypeWithoutDefaultModelStillBuildsFromAGivenModel) {
    eng::Resources::addSearchPath(std::string(KERBLINE_TEST_DATA) + "/game/world");
    EntityManager em;
    // No model can be loaded under this name, so the type ends up registered but without a seed.
    // That is not an error in itself, as the factory can still build from a model passed to
    // addVehicle.
    em.registerEntity("NoSuchDefault", GameEntity::ET_AICAR, std::make_unique<AICarFactory>());
    EXPECT_EQ(em.getEntitySeed(GameEntity::ET_AICAR), nullptr);
    EXPECT_EQ(em.getEntityTypeFromName("NoSuchDefault"), GameEntity::ET_AICAR);
    auto model = eng::Resources::load<eng::Model>("Entity/TestTraffic");
    ASSERT_TRUE(model);
    // Clears messages logged while registering, so the check below concerns addVehicle alone.
    eng::Log::clearKept();
    BaseVehicle* v =
        em.addVehicle(GameEntity::ET_AICAR, VehicleController::CT_TESTAI, model.get(), {0, 50, 0});
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isAI());
    EXPECT_FALSE(eng::Log::contains("Vehicle type not Found!"));
    // Without a model there is nothing to build, and no crash.
    EXPECT_EQ(
        em.addVehicle(GameEntity::ET_AICAR, VehicleController::CT_TESTAI, nullptr, {0, 50, 0}),
        nullptr);
    // Still 1: the second call, which had neither a given model nor a seed, added nothing.
    EXPECT_EQ(em.getTotalVehicles(), 1);
}
