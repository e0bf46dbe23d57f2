#pragma once
// Turns its object steadily about its own up axis (the showroom turntables).
// JSON: { "type": "CarRotate", "speed": 30 }
#include "engine/core/component.h"

namespace game {

class CarRotate : public eng::Component {
  public:
    float speed = 30.0f;  ///< degrees per second

    void read(const eng::Json& fields) override;
    void update() override;
};

}  // namespace game
