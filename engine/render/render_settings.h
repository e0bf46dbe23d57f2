#pragma once
// Scene-wide rendering settings: ambient light, fog, and the global shadow
// quality. Read from the scene's "settings" object on every scene load:
//   "ambientColor": [r,g,b], "fog": true, "fogColor": [r,g,b], "fogStart": 50, "fogEnd": 300,
//   "shadowCascades": 0|2, "shadowDistance": 60, "shadowQuality": "disable"|"hard"|"all"
// Game code may change them at any time.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace eng {

enum class ShadowQuality { Disable, HardOnly, All };

struct RenderSettings {
    Color ambientColor{0.35f, 0.38f, 0.45f, 1.0f};
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1.0f};
    float fogStart = 50.0f;
    float fogEnd = 300.0f;
    int shadowCascades = 0;  ///< 0 (one map) or 2
    float shadowDistance = 60.0f;
    ShadowQuality shadowQuality = ShadowQuality::All;

    /// The live settings.
    static RenderSettings& get();
    /// Back to defaults, then the fields present in `j`.
    static void readFrom(const nlohmann::json& j);
};

}  // namespace eng
