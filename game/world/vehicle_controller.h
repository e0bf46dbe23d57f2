#pragma once
// What drives a vehicle. The entity manager makes one per vehicle by type; the
// player's car is actually driven through its drive input (vehicles/drive_input.h).
#include <cstdint>
#include <memory>

namespace game {

class BaseVehicle;

class VehicleController {
  public:
    enum ControllerType : int32_t { CT_DUMMY = 0, CT_INPUT = 1, CT_TESTAI = 2, CT_COUNT = 3 };

    explicit VehicleController(ControllerType type) : mType(type) {}
    virtual ~VehicleController() = default;

    virtual void Init() {}
    virtual void Deinit() {}
    virtual void Update(BaseVehicle* /*owner*/) {}

    void SetActive(bool b) { mActive = b; }
    bool IsActive() const { return mActive; }
    ControllerType GetControllerType() const { return mType; }

    /// The controller of `type`; values outside CT_DUMMY .. CT_TESTAI give a DummyController.
    static std::unique_ptr<VehicleController> Create(int type);

  private:
    ControllerType mType;

  protected:
    bool mActive = true;
};

class DummyController : public VehicleController {
  public:
    DummyController() : VehicleController(CT_DUMMY) {}
};

class TestAIController : public VehicleController {
  public:
    TestAIController() : VehicleController(CT_TESTAI) { mActive = true; }
};

class InputController : public VehicleController {
  public:
    InputController() : VehicleController(CT_INPUT) {}
    void Update(BaseVehicle* /*owner*/) override {}

    bool up = false, down = false, left = false, right = false;
    bool fire = false, lfire = false, jump = false, use = false;
    float mx = 0.0f, my = 0.0f, mz = 0.0f;
};

}  // namespace game
