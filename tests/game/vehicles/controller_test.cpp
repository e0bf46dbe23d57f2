// Controller family: the type asked for, the fallback, the active flag.
#include <gtest/gtest.h>

#include "game/world/vehicle_controller.h"

using game::VehicleController;

// Asks the factory for in-range and out-of-range type numbers, and checks both the type that comes
// back and that it starts active.
TEST(VehicleController, CreatesTheRequestedTypeOrADummy) {
    struct Case {
        int asked;
        VehicleController::ControllerType made;
    };
    // 0 to 2 each have their own type; 3 and -1 lie just outside that range and 99 far beyond it,
    // so all three must give a dummy, not null.
    for (Case c : {Case{0, VehicleController::CT_DUMMY}, Case{1, VehicleController::CT_INPUT},
                   Case{2, VehicleController::CT_TESTAI}, Case{3, VehicleController::CT_DUMMY},
                   Case{-1, VehicleController::CT_DUMMY}, Case{99, VehicleController::CT_DUMMY}}) {
        auto ctl = VehicleController::Create(c.asked);
        ASSERT_TRUE(ctl);
        EXPECT_EQ(ctl->GetControllerType(), c.made) << "asked " << c.asked;
        EXPECT_TRUE(ctl->IsActive());
    }
}

TEST(VehicleController, ActiveFlagFollowsSetActive) {
    auto ctl = VehicleController::Create(VehicleController::CT_INPUT);
    // A new controller is already active, so clearing the flag first makes both changes visible.
    ctl->SetActive(false);
    EXPECT_FALSE(ctl->IsActive());
    ctl->SetActive(true);
    EXPECT_TRUE(ctl->IsActive());
}
