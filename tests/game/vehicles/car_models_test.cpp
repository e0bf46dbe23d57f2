// Every car of the catalogue has a model with the parts the game looks up, and
// it settles on its wheels on flat ground.
#include "engine/audio/audio_source.h"
#include "engine/render/mesh_renderer.h"
#include "game/common/asset_manager.h"
#include "game/common/utility.h"
#include "vehicle_fixture.h"

namespace game::test {
namespace {

class CarModelsTest : public VehicleTest {};

TEST_F(CarModelsTest, EveryCatalogueCarHasItsPartsAndRestsOnItsWheels) {
    AssetManager& assets = AssetManager::GetInstance();
    assets.Init();
    ASSERT_EQ(assets.getTotalUserCars(), 11);
    ground();
    for (int i = 0; i < assets.getTotalUserCars(); ++i) {
        const std::string& name = assets.getUserCar(i);
        SCOPED_TRACE(name);
        auto model = eng::Resources::load<eng::Model>("Entity/" + name);
        ASSERT_TRUE(model);
        eng::SceneObject* car =
            eng::instantiate(*model, eng::Vec3(0.0f, 1.0f, 0.0f), eng::identityQuat());
        ASSERT_TRUE(car);
        EXPECT_TRUE(car->getComponent<PlayerCar>());
        EXPECT_TRUE(car->getComponent<eng::RigidBody>());
        std::vector<eng::AudioSource*> sounds;
        car->getComponents(sounds);
        EXPECT_EQ(sounds.size(), 3u);
        for (const char* wheel : {"FrontTireL", "FrontTireR", "RearTireL", "RearTireR"}) {
            eng::SceneObject* w = Utility::FindChild(car, wheel);
            ASSERT_TRUE(w) << wheel;
            EXPECT_TRUE(w->getComponent<UniversalWheel>()) << wheel;
        }
        eng::SceneObject* box = Utility::FindChild(car, "collision");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->layer(), eng::Layers::nameToLayer("carz"));
        for (const char* lamp : {"flLight", "frLight", "rlLight", "rrLight"})
            EXPECT_TRUE(Utility::FindChild(car, lamp)) << lamp;
        std::vector<eng::MeshRenderer*> renderers;
        car->getComponentsInChildren(renderers, true);
        EXPECT_GE(renderers.size(), 5u);  // body, four wheels

        // Two seconds on flat ground: level, and carried by its wheels (no vertical motion left).
        for (int f = 0; f < 100; ++f) eng::Engine::runFrame(0.02f);
        EXPECT_GT(car->transform().up().y, 0.98f);
        EXPECT_LT(std::fabs(car->getComponent<eng::RigidBody>()->velocity().y), 0.3f);
        EXPECT_GT(car->transform().position().y, -0.5f);
        // Backfire flames, hidden until the first backfire, and their bang.
        PlayerCar* pc = car->getComponent<PlayerCar>();
        ASSERT_TRUE(pc->Muzzles);
        EXPECT_FALSE(pc->Muzzles->sceneObject().activeSelf());
        EXPECT_TRUE(pc->mMuzzleSound && pc->mMuzzleSound->clip());
        eng::SceneObject::destroy(car);
        eng::Engine::runFrame(0.02f);
    }
}

}  // namespace
}  // namespace game::test
