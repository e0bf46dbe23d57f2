#pragma once
// Base of everything the UI tree draws (images, raw images, text). A graphic
// with raycastTarget set also catches pointers over its rectangle.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/rect.h"

namespace eng::ui {

/// Where and how large an element is on screen this frame.
struct UiPlacement {
    Rect rect;              ///< pixels, origin bottom left
    float rotation = 0.0f;  ///< degrees counter-clockwise about the pivot
    Vec2 pivot{0.5f};       ///< fractions of rect
    float scale = 1.0f;     ///< canvas pixels per unit
};

class Graphic : public Component {
  public:
    const Color& color() const { return mColor; }
    void setColor(const Color& c) { mColor = c; }
    bool raycastTarget() const { return mRaycastTarget; }
    void setRaycastTarget(bool on) { mRaycastTarget = on; }
    /// Multiplier set by a button, slider or toggle for its hover / press / disabled look.
    const Color& tint() const { return mTint; }
    void setTint(const Color& c) { mTint = c; }
    /// colour * tint.
    Color drawColor() const;

    /// Queues the quads of this graphic.
    virtual void draw(const UiPlacement& p) = 0;

    void read(const Json& j) override;

  private:
    Color mColor = Color::white();
    Color mTint = Color::white();
    bool mRaycastTarget = true;
};

}  // namespace eng::ui
