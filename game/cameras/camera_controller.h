#pragma once
// Base of the camera controllers: Init when it becomes current, Deinit when it stops.
#include <cstdint>

namespace game {

class CameraController {
public:
    enum ControllerType : int32_t { CT_TPS = 0, CT_ROAD = 1, CT_ORBIT = 2, CT_FREE = 3, CT_MENU = 4, COUNT = 5 };

    explicit CameraController(ControllerType type) : mType(type) {}
    virtual ~CameraController() = default;
    virtual void Init() {}
    virtual void Deinit() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    ControllerType GetControllerType() const { return mType; }

protected:
    ControllerType mType;
};

}  // namespace game
