#pragma once
// Holds the tilt-steering curve on the root object (keys come with the scene).
#include "engine/core/component.h"
#include "game/common/curve.h"

namespace game {

class CurveSource : public eng::Component {
  public:
    /// Reads "mGyroCurve": [[magnitude, steer], ...].
    void read(const eng::Json& fields) override;

    Curve mGyroCurve;
};

}  // namespace game
