#include "engine/physics/wheel_friction_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/core/json_util.h"

namespace eng {

float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::fabs(slip);
    float es = std::max(extremumSlip, 1e-4f);
    float as = std::max(asymptoteSlip, es + 1e-4f);
    float v;
    if (s <= es) {
        float x = s / es;
        v = extremumValue * x * (2.0f - x);  // rises to the peak with zero slope there
    } else if (s < as) {
        float x = (s - es) / (as - es);
        float k = x * x * (3.0f - 2.0f * x);
        v = extremumValue + (asymptoteValue - extremumValue) * k;
    } else {
        v = asymptoteValue;
    }
    return std::max(0.0f, v * stiffness);
}

void WheelFrictionCurve::read(const nlohmann::json& j) {
    if (!j.is_object()) return;
    json::read(j, "extremumSlip", extremumSlip);
    json::read(j, "extremumValue", extremumValue);
    json::read(j, "asymptoteSlip", asymptoteSlip);
    json::read(j, "asymptoteValue", asymptoteValue);
    json::read(j, "stiffness", stiffness);
}

}  // namespace eng
