/*
 * Checks that a CarRotate component turns its object about the object's own up axis at a speed in
 * degrees per second. One test creates it by name through the component registry with a speed
 * given in JSON, the other adds it directly and relies on the default.
 */
#include "game/world/car_rotate.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/cameras/camera_components.h"

namespace game {
namespace {

class CarRotateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Engine::shutdown();
        eng::Engine::init();
        registerCameraComponents();
    }
    void TearDown() override { eng::Engine::shutdown(); }
};

TEST_F(CarRotateTest, TurnsAboutItsOwnUpAxisAtItsSpeed) {
    auto* obj = eng::SceneObject::create("turntable");
    const eng::Quat tilt = eng::euler(0.0f, 0.0f, 20.0f);  // tilted: its own up is not the world's
    obj->transform().setLocalRotation(tilt);
    auto made = eng::ComponentRegistry::create("CarRotate", eng::Json{{"speed", 45.0f}});
    ASSERT_NE(made, nullptr);
    obj->attach(std::move(made), true);
    ASSERT_FLOAT_EQ(obj->getComponent<CarRotate>()->speed, 45.0f);

    for (int i = 0; i < 10; ++i) eng::Engine::runFrame(0.1f);  // 1 s
    // 45 degrees/s for 10 * 0.1 s is 45 degrees. Multiplying the yaw on the right applies it in
    // the tilted frame; the other order would turn about the world's up.
    eng::Quat expected = tilt * eng::euler(0.0f, 45.0f, 0.0f);
    EXPECT_NEAR(eng::angle(obj->transform().localRotation(), expected), 0.0f, 0.05f);
}

TEST_F(CarRotateTest, DefaultsToThirtyDegreesPerSecond) {
    auto* obj = eng::SceneObject::create("turntable");
    obj->addComponent<CarRotate>();
    for (int i = 0; i < 20; ++i) eng::Engine::runFrame(0.1f);  // 2 s
    // 30 * 20 * 0.1 = 60. The object is not tilted, so the y angle reads the turn directly.
    EXPECT_NEAR(obj->transform().eulerAngles().y, 60.0f, 0.05f);
}

}  // namespace
}  // namespace game
