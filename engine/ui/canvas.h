#pragma once
// Root of a screen-space UI tree, drawn over the 3D scene. Children are laid out
// in canvas units: the reference resolution (1280x720) scaled to the window,
// matching its width (0), its height (1) or a blend of both.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/rect.h"

namespace eng::ui {

class Canvas : public Component {
  public:
    Vec2 referenceResolution() const { return mReference; }
    void setReferenceResolution(Vec2 r) { mReference = r; }
    /// 0 matches the width, 1 the height; values between blend logarithmically.
    float matchWidthOrHeight() const { return mMatch; }
    void setMatchWidthOrHeight(float m) { mMatch = clamp01(m); }
    /// Off: one canvas unit is one pixel.
    bool scaleWithScreenSize() const { return mScaleWithScreen; }
    void setScaleWithScreenSize(bool on) { mScaleWithScreen = on; }
    /// Canvases with a higher order draw later (on top); ties go by creation order.
    int sortingOrder() const { return mSortingOrder; }
    void setSortingOrder(int o) { mSortingOrder = o; }

    /// Pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    /// The whole screen in pixels.
    Rect screenRect() const;

    void read(const Json& j) override;
    void onEnable() override;
    void onDisable() override;
    ~Canvas() override;

    /// Active root canvases (no canvas above them) in drawing order.
    static void rootCanvases(std::vector<Canvas*>& out);

  private:
    Vec2 mReference{1280.0f, 720.0f};
    float mMatch = 0.0f;
    bool mScaleWithScreen = true;
    int mSortingOrder = 0;
};

/// Screen size in pixels the UI lays out against (the drawable area, or the override).
Vec2 screenSize();
/// Fixes the screen size for layout and overlay coordinates (tests); {0,0} clears it.
void setScreenSizeOverride(Vec2 size);

}  // namespace eng::ui
