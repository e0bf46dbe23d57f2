#pragma once
// Lines drawn over the 3D scene for one frame (development aid). Off by default
// in release builds; queued lines are dropped after each frame.
#include "engine/core/math.h"

namespace eng {

class DebugLines {
  public:
    static void line(const Vec3& a, const Vec3& b, const Color& c = Color::green());
    /// Wire box, axis-aligned.
    static void box(const Vec3& center, const Vec3& size, const Color& c = Color::green());
    static void setEnabled(bool on);
    static bool enabled();
    static int queuedCount();
};

}  // namespace eng
