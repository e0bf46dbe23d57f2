#pragma once
#include "engine/core/math.h"

namespace eng {

/// Axis-aligned rectangle; in screen space: pixels, origin bottom left, y up.
struct Rect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    float xMax() const { return x + w; }
    float yMax() const { return y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool contains(const Vec2& p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace eng
