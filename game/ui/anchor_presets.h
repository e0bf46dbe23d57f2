#pragma once
// Anchor and pivot presets of a UI rectangle. The maths works on plain values
// so it does not wait for the UI toolkit; SetAnchor/SetPivot on a real
// rectangle are thin wrappers over these.
#include <cstdint>

#include "engine/core/math.h"

namespace game {

enum class AnchorPresets : int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottonCenter = 7,
    BottomRight = 8,
    BottomStretch = 9,
    VertStretchLeft = 10,
    VertStretchRight = 11,
    VertStretchCenter = 12,
    HorStretchTop = 13,
    HorStretchMiddle = 14,
    HorStretchBottom = 15,
    StretchAll = 16,
};

enum class PivotPresets : int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

/// The layout values of a UI rectangle the presets touch.
struct RectLayout {
    eng::Vec2 anchorMin{0.5f};
    eng::Vec2 anchorMax{0.5f};
    eng::Vec2 anchoredPosition{0.0f};
    eng::Vec2 pivot{0.5f};
    eng::Vec2 offsetMin{0.0f};
    eng::Vec2 offsetMax{0.0f};
};

/// Anchored position = (offsetX, offsetY); anchors from the preset. BottomStretch and
/// unknown values leave the anchors alone.
void SetAnchor(RectLayout& source, AnchorPresets allign, int offsetX = 0, int offsetY = 0);
/// Pivot from the preset; unknown values change nothing.
void SetPivot(RectLayout& source, PivotPresets preset);
/// Resizes around the pivot: `currentSize` is the rectangle's size now.
void setRectSize(RectLayout& trans, const eng::Vec2& currentSize, const eng::Vec2& newSize);

}  // namespace game
