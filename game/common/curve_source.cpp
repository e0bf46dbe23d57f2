/*
 * Loads the tilt curve from the component's scene fields; a missing or malformed entry leaves the
 * curve as it was.
 */
#include "game/common/curve_source.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace game {

void CurveSource::read(const eng::Json& fields) {
    auto it = fields.find("mGyroCurve");
    if (it == fields.end()) return;
    if (!mGyroCurve.read(*it))
        eng::Log::warning("[game] CurveSource: \"mGyroCurve\" is not a list of [t, v] keys");
}

}  // namespace game
