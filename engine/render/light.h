#pragma once
// The directional light: shines along its object's +z. One light is used (the
// first enabled one); ambient light comes from RenderSettings.
// JSON: { "type": "Light", "color": [r,g,b], "intensity": 1,
//         "shadows": "none"|"hard"|"soft", "shadowResolution": "low"|"medium"|"high"|"veryhigh",
//         "shadowStrength": 1, "shadowBias": 0.05 }
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

enum class ShadowType { None, Hard, Soft };
enum class ShadowResolution { Low, Medium, High, VeryHigh };

class Light : public Component {
  public:
    Color color = Color::white();
    float intensity = 1.0f;
    ShadowType shadows = ShadowType::Soft;
    ShadowResolution shadowResolution = ShadowResolution::Medium;
    float shadowStrength = 1.0f;  ///< 0 no darkening .. 1 full
    float shadowBias = 0.05f;     ///< metres

    /// The light that shines on the scene, or nullptr.
    static Light* main();
    /// Direction the light travels (world).
    Vec3 direction() const;
    /// Shadow map size in texels per cascade for a resolution setting.
    static int shadowMapSize(ShadowResolution r);

    void read(const Json& j) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace eng
