#pragma once
// A lamp glow: an additive camera-facing sprite at its object's position.
// JSON: { "type": "LampFlare", "color": [r,g,b], "brightness": 1, "size": 0.6 }
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class LampFlare : public Component {
  public:
    Color color{1.0f, 0.95f, 0.8f, 1.0f};
    /// Scales the glow; 0 or below hides it.
    float brightness = 1.0f;
    float size = 0.6f;  ///< metres at brightness 1

    void read(const Json& j) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace eng
