#pragma once
// Tyre friction from slip with the magic formula, tabulated once so that the
// per-step lookup is one array read.
#include <vector>

#include "engine/core/math.h"

namespace game {

class FrictionCurve {
  public:
    static constexpr int kSize = 1000;

    /// factors = (b, c, d, e); builds the table at once.
    explicit FrictionCurve(const eng::Vec4& frictionVariables);

    /// Fills `curve` with the formula at slip 0.00 .. 9.99.
    void CreateFrictionArray();
    /// The formula itself (no table); keeps the sign of the slip.
    float SetFriction(float slip) const;
    /// Table value at |slip|; every slip above 9 reads the last entry.
    float GetFriction(float slip) const {
        float s = slip < 0.0f ? -slip : slip;
        if (!(s <= 9.0f)) return curve[kSize - 1];
        return curve[static_cast<int>(s * 100.0f)];
    }

    float b = 0.714f;
    float c = 1.4f;
    float d = 1.0f;
    float e = -0.2f;
    std::vector<float> curve;
};

}  // namespace game
