#pragma once
// Tyre friction as a function of slip: rises linearly from (0, 0) to the
// extremum, then blends to the asymptote, and stays flat beyond it. The
// result is multiplied by stiffness and by the wheel's load.
#include <nlohmann/json_fwd.hpp>

namespace eng {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    /// Friction coefficient for a slip value (sign ignored).
    float evaluate(float slip) const;
    /// Reads the five fields; missing ones keep their values.
    void read(const nlohmann::json& j);
};

}  // namespace eng
