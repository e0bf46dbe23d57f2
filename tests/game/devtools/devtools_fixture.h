#pragma once
// The vehicle fixture plus input (keys are injected), the developer
// components and the developer switch put back after each test.
#include "../vehicles/vehicle_fixture.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "game/common/utility.h"
#include "game/devtools/devtools_components.h"
#include "game/devtools/my_debug.h"
#include "game/devtools/statistics.h"

namespace game::test {

class DevtoolsTest : public VehicleTest {
  protected:
    void SetUp() override {
        VehicleTest::SetUp();
        eng::input::install();
        eng::input::reset();
        registerDevtoolsComponents();
        Utility::showStatics = false;
    }
    void TearDown() override {
        Utility::showStatics = false;
        eng::input::reset();
        eng::input::shutdown();
        VehicleTest::TearDown();
    }
};

}  // namespace game::test
