#pragma once
// Decides which camera the menu scene is seen through: "showCamera" for the
// car screen, "showCamera2" for the road screen (the last of the two stays
// for the other menu screens). The scene's surviving main camera is switched
// off while the menu scene lives and switched back on when it goes.
// JSON: { "type": "ShowroomView" }
#include <vector>

#include "engine/core/component.h"

namespace eng {
class Camera;
}

namespace game {

class ShowroomView : public eng::Component {
  public:
    void start() override;
    void lateUpdate() override;
    void onDisable() override;

    /// Makes the car camera (`road` false) or the road camera the one drawn.
    void show(bool road);

    eng::Camera* mCarCamera = nullptr;
    eng::Camera* mRoadCamera = nullptr;
    bool mRoad = false;

  private:
    std::vector<eng::Camera*> mSwitchedOff;
};

}  // namespace game
