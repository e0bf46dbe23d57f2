/*
 * Translates presets into RectLayout values through small tables, and resizes a rectangle by
 * moving its two offsets.
 */
#include "game/ui/anchor_presets.h"

namespace game {

void SetAnchor(RectLayout& source, AnchorPresets allign, int offsetX, int offsetY) {
    source.anchoredPosition = eng::Vec2(float(offsetX), float(offsetY));
    struct Row {
        float minX, minY, maxX, maxY;
    };
    // The enum value is the row number, so the unused row must stay or presets 10 to 16 would each
    // read the wrong anchors. A y of 1 is the top.
    static constexpr Row kRows[] = {
        {0, 1, 0, 1},       {0.5f, 1, 0.5f, 1},
        {1, 1, 1, 1},  // top
        {0, 0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f},
        {1, 0.5f, 1, 0.5f},  // middle
        {0, 0, 0, 0},       {0.5f, 0, 0.5f, 0},
        {1, 0, 1, 0},  // bottom
        {0, 0, 0, 0},  // BottomStretch: unused
        {0, 0, 0, 1},       {1, 0, 1, 1},
        {0.5f, 0, 0.5f, 1},  // vertical stretch
        {0, 1, 1, 1},       {0, 0.5f, 1, 0.5f},
        {0, 0, 1, 0},  // horizontal stretch
        {0, 0, 1, 1},  // all
    };
    int i = static_cast<int>(allign);
    if (i < 0 || i > 16 || allign == AnchorPresets::BottomStretch) return;
    source.anchorMin = eng::Vec2(kRows[i].minX, kRows[i].minY);
    source.anchorMax = eng::Vec2(kRows[i].maxX, kRows[i].maxY);
}

void SetPivot(RectLayout& source, PivotPresets preset) {
    int i = static_cast<int>(preset);
    if (i < 0 || i > 8) return;
    static constexpr float kX[] = {0, 0.5f, 1};
    static constexpr float kY[] = {1, 0.5f, 0};
    // MiddleRight is 5: 5 % 3 = 2 and 5 / 3 = 1 give the pivot (1, 0.5).
    source.pivot = eng::Vec2(kX[i % 3], kY[i / 3]);
}

void setRectSize(RectLayout& trans, const eng::Vec2& currentSize, const eng::Vec2& newSize) {
    eng::Vec2 delta = newSize - currentSize;
    // The growth is split so the pivot stays put: from width 100 to 140 with pivot x 0.25, the
    // left offset moves by -10 and the right by +30.
    trans.offsetMin -= eng::Vec2(delta.x * trans.pivot.x, delta.y * trans.pivot.y);
    trans.offsetMax +=
        eng::Vec2(delta.x * (1.0f - trans.pivot.x), delta.y * (1.0f - trans.pivot.y));
}

}  // namespace game
