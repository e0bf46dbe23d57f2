/*
 * Holds the one set of scene-wide render settings and refills it from JSON. Each read starts from
 * the defaults, so nothing carries over from the previous settings, and an unusable cascade count
 * or shadow distance is replaced.
 */
#include "engine/render/render_settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/json_util.h"
#include "engine/core/log.h"

namespace eng {

RenderSettings& RenderSettings::get() {
    static RenderSettings s;
    return s;
}

void RenderSettings::readFrom(const nlohmann::json& j) {
    RenderSettings& s = get();
    // Resetting before the type check means non-object input leaves plain defaults.
    s = RenderSettings{};
    if (!j.is_object()) return;
    json::read(j, "ambientColor", s.ambientColor);
    json::read(j, "fog", s.fog);
    json::read(j, "fogColor", s.fogColor);
    json::read(j, "fogStart", s.fogStart);
    json::read(j, "fogEnd", s.fogEnd);
    int cascades = s.shadowCascades;
    if (json::read(j, "shadowCascades", cascades)) {
        if (cascades != 0 && cascades != 2)
            Log::warning("[render] shadowCascades must be 0 or 2; using 0");
        s.shadowCascades = cascades == 2 ? 2 : 0;
    }
    json::read(j, "shadowDistance", s.shadowDistance);
    // The negated test also catches NaN, which `<= 0` would let through.
    if (!(s.shadowDistance > 0.0f)) s.shadowDistance = 60.0f;
    std::string q;
    // An unknown word leaves the default, All, in place.
    if (json::read(j, "shadowQuality", q)) {
        if (q == "disable")
            s.shadowQuality = ShadowQuality::Disable;
        else if (q == "hard")
            s.shadowQuality = ShadowQuality::HardOnly;
        else if (q == "all")
            s.shadowQuality = ShadowQuality::All;
        else
            Log::warning("[render] unknown shadowQuality '" + q + "'");
    }
}

}  // namespace eng
