// Physics objects built from a scene file, and the world emptied by the next
// scene load while objects that survive loads keep their contacts.
#include <algorithm>

#include "engine/core/scene_manager.h"
#include "engine/physics/physics_material.h"
#include "physics_fixture.h"

using namespace eng;

TEST_F(PhysicsTest, SceneBodiesSimulateAndLeaveWithTheirScene) {
    Resources::setSearchPaths({PHYSICS_TEST_DATA, KERBLINE_ASSET_DIR});
    ASSERT_TRUE(SceneManager::loadNow("PhysicsYard"));
    SceneObject* crate = SceneObject::find("Crate");
    ASSERT_NE(crate, nullptr);
    auto* zoneLog = SceneObject::find("Zone")->addComponent<EventLog>();
    EXPECT_EQ(SceneObject::find("Ground")->getComponent<BoxCollider>()->materialName(), "roadmat");
    steps(80);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
    auto& l = zoneLog->lines;
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front(),
              "tenter:Ground");  // static ground inside the static zone, from the first step
    EXPECT_EQ(std::count(l.begin(), l.end(), "tenter:Crate"), 1);
    EXPECT_EQ(l.back(), "tstay:Crate");
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](auto& x) { return x.rfind("texit", 0) == 0; }),
              0);
    EXPECT_EQ(Physics::activePairCount(), 3);  // crate-ground, zone-ground, zone-crate

    // A survivor resting on nothing once the yard goes.
    auto* keeper = box("Keeper", {0, 0.5f, 5}, {1, 1, 1}, 1.0f);
    keeper->setDontDestroyOnLoad();
    steps(20);
    ASSERT_TRUE(SceneManager::loadNow("PhysicsEmpty"));
    EXPECT_EQ(SceneObject::find("Crate"), nullptr);
    EXPECT_EQ(Physics::activePairCount(), 0);
    steps(20);
    EXPECT_LT(keeper->transform().position().y, 0.0f);  // the ground left with its scene
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10.0f, Physics::kAllLayers, true));
}
