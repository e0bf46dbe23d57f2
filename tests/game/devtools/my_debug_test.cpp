// The keypad keys push the car along its own axes (up and down along the
// world's), keypad 9 pulls it along the road, and nothing happens without the
// developer switch.
#include "devtools_fixture.h"

namespace game::test {
namespace {

class MyDebugTest : public DevtoolsTest {
  protected:
    // A car floating without gravity, yawed 90 degrees and pitched nose-up 20.
    PlayerCar* floatingCar() {
        eng::Physics::setGravity(eng::Vec3(0.0f));
        auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
        const eng::Vec3 pos(0.0f, 40.0f, 0.0f);
        const eng::Quat rot = glm::quat(glm::radians(eng::Vec3(-20.0f, 90.0f, 0.0f)));
        eng::SceneObject* obj = eng::instantiate(*model, pos, rot);
        auto* car = obj->getComponent<PlayerCar>();
        car->init(pos);
        car->mStartTime = 0.0f;
        steps(1);
        obj->transform().setRotation(rot);
        return car;
    }
    // Velocity gained while `key` is held for n steps from rest.
    static eng::Vec3 push(PlayerCar* car, const char* key, int n = 10) {
        car->body()->setVelocity(eng::Vec3(0.0f));
        car->body()->setAngularVelocity(eng::Vec3(0.0f));
        eng::input::injectKeyDown(key);
        steps(n);
        eng::input::injectKeyUp(key);
        steps(1);
        return car->body()->velocity();
    }
};

TEST_F(MyDebugTest, KeypadForcesActAlongTheCarsAxes) {
    Utility::showStatics = true;
    PlayerCar* car = floatingCar();
    const eng::Transform& t = car->transform();
    const eng::Vec3 f = t.forward(), r = t.right();
    ASSERT_LT(std::fabs(f.y - std::sin(glm::radians(20.0f))), 0.02f) << "the car is pitched";
    const float mass = car->body()->mass();
    const float want = 15000.0f / mass * (10.0f * eng::Time::fixedDeltaTime());
    struct Case {
        const char* key;
        eng::Vec3 dir;
    };
    const Case cases[] = {{"Keypad 8", f}, {"Keypad 5", -f},        {"Keypad 4", -r},
                          {"Keypad 6", r}, {"Keypad 7", {0, 1, 0}}, {"Keypad 1", {0, -1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const eng::Vec3 dv = push(car, c.key);
        ASSERT_GT(glm::length(dv), 0.0f);
        EXPECT_GT(glm::dot(glm::normalize(dv), c.dir), 0.995f);
        EXPECT_NEAR(glm::length(dv), want, 0.1f * want);
    }
}

TEST_F(MyDebugTest, KeypadNinePullsAlongTheRoad) {
    Utility::showStatics = true;
    ground();
    straightTrack(400.0f);
    PlayerCar* car = readyCar();
    ASSERT_TRUE(car);
    const float z0 = car->getPosition().z;
    eng::input::injectKeyDown("Keypad 9");
    steps(50);
    // Set to 32 every step and run down by the frame: the ghost phase lasts.
    EXPECT_GT(car->mSignalTime, 30.0f) << "the pull runs the ghost phase";
    EXPECT_LE(car->mSignalTime, 32.0f);
    EXPECT_GT(car->getPosition().z - z0, 5.0f);
    EXPECT_GT(car->getSpeed(), 20.0f);
}

TEST_F(MyDebugTest, KeysDoNothingWithoutTheDeveloperSwitch) {
    PlayerCar* car = floatingCar();
    EXPECT_FALSE(car->getComponent<MyDebug>()->isActiveAndEnabled());
    for (const char* key : {"Keypad 8", "Keypad 7"})
        EXPECT_LT(glm::length(push(car, key)), 1e-3f) << key;
}

}  // namespace
}  // namespace game::test
