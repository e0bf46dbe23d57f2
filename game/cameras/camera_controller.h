#pragma once
// Base of the camera controllers: Init when it becomes current, Deinit when it
// stops; Update every race frame, FixedUpdate every race physics step.
#include <cstdint>

#include "engine/core/math.h"

namespace eng {
class Transform;
}

namespace game {

class CameraController {
  public:
    enum ControllerType : int32_t {
        CT_TPS = 0,
        CT_ROAD = 1,
        CT_ORBIT = 2,
        CT_FREE = 3,
        CT_MENU = 4,
        COUNT = 5
    };

    explicit CameraController(ControllerType type) : mType(type) {}
    virtual ~CameraController() = default;
    virtual void Init() {}
    virtual void Deinit() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    ControllerType GetControllerType() const { return mType; }

  protected:
    /// The main camera's placement, or nullptr when the scene has none.
    static eng::Transform* camera();
    /// Puts the main camera at `position` with Euler rotation `euler` (if there is one).
    static void placeCamera(const eng::Vec3& position, const eng::Vec3& euler);

    ControllerType mType;
};

}  // namespace game
