/*
 * Makes the controller for a type number; CT_DUMMY has no case of its own and shares the default
 * branch with CT_COUNT and unknown numbers.
 */
#include "game/world/vehicle_controller.h"

namespace game {

std::unique_ptr<VehicleController> VehicleController::Create(int type) {
    switch (type) {
        case CT_INPUT:
            return std::make_unique<InputController>();
        case CT_TESTAI:
            return std::make_unique<TestAIController>();
        default:
            return std::make_unique<DummyController>();
    }
}

}  // namespace game
