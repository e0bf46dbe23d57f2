#pragma once
// A sky around the camera: a vertical gradient from the horizon to the zenith,
// drawn behind everything and never fogged.
// JSON: { "type": "SkyDome", "topColor": [..], "horizonColor": [..], "bottomColor": [..] }
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class SkyDome : public Component {
  public:
    Color topColor{0.25f, 0.45f, 0.85f, 1.0f};
    Color horizonColor{0.75f, 0.85f, 0.95f, 1.0f};
    Color bottomColor{0.45f, 0.45f, 0.45f, 1.0f};

    /// The sky drawn this frame (first enabled), or nullptr.
    static SkyDome* main();

    void read(const Json& j) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace eng
