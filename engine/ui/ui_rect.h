#pragma once
// Placement of a UI element inside its parent's rectangle. Anchors are
// fractions of the parent rectangle ((0,0) bottom left, (1,1) top right); the
// pivot is a fraction of the element itself. Positions and sizes are in canvas
// units (the canvas scale turns them into pixels). The scene object's
// Transform keeps the hierarchy; this component keeps the 2D layout.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/rect.h"

namespace eng::ui {

class UiRect final : public Component {
  public:
    Vec2 anchorMin() const { return mAnchorMin; }
    Vec2 anchorMax() const { return mAnchorMax; }
    Vec2 anchoredPosition() const { return mAnchoredPosition; }
    Vec2 sizeDelta() const { return mSizeDelta; }
    Vec2 pivot() const { return mPivot; }
    void setAnchorMin(Vec2 v) { mAnchorMin = v; }
    void setAnchorMax(Vec2 v) { mAnchorMax = v; }
    void setAnchoredPosition(Vec2 v) { mAnchoredPosition = v; }
    void setSizeDelta(Vec2 v) { mSizeDelta = v; }
    /// Moves the pivot; the anchored position stays, so the rectangle moves.
    void setPivot(Vec2 v) { mPivot = v; }

    /// Lower-left corner relative to the lower-left anchor.
    Vec2 offsetMin() const { return mAnchoredPosition - mSizeDelta * mPivot; }
    /// Upper-right corner relative to the upper-right anchor.
    Vec2 offsetMax() const { return mAnchoredPosition + mSizeDelta * (Vec2(1.0f) - mPivot); }
    /// Moves the lower-left corner only (the upper-right one stays).
    void setOffsetMin(Vec2 v);
    /// Moves the upper-right corner only (the lower-left one stays).
    void setOffsetMax(Vec2 v);

    /// Turn about the screen normal in degrees, counter-clockwise, about the pivot.
    float rotation() const { return mRotation; }
    void setRotation(float degrees) { mRotation = degrees; }
    /// The same turn as a rotation about the z axis.
    Quat localRotation() const;
    void setLocalRotation(const Quat& q);

    /// Own rectangle in canvas units relative to the pivot (x, y are the lower-left corner).
    Rect rect() const;
    /// Width and height in canvas units.
    Vec2 size() const {
        Rect r = rect();
        return {r.w, r.h};
    }
    /// Rectangle on screen in pixels (origin bottom left), through the parents and the canvas
    /// scale.
    Rect screenRect() const;
    /// The pivot point on screen in pixels.
    Vec2 screenPivot() const;
    /// Sum of this and the ancestors' rotations.
    float screenRotation() const;
    /// True when the screen point lies inside the (possibly turned) rectangle.
    bool containsScreenPoint(Vec2 p) const;

    /// The rectangle given the parent's screen rectangle and the canvas scale.
    Rect computeScreenRect(const Rect& parent, float scale) const;

    void read(const Json& j) override;

  private:
    Vec2 mAnchorMin{0.5f}, mAnchorMax{0.5f};
    Vec2 mAnchoredPosition{0.0f};
    Vec2 mSizeDelta{100.0f, 100.0f};
    Vec2 mPivot{0.5f};
    float mRotation = 0.0f;
};

/// Screen rectangle and scale of the parent of `obj` (the canvas, or the whole screen).
void parentLayout(const SceneObject& obj, Rect& parentRect, float& scale);
/// True when `p` is inside `r` turned by `rotationDeg` about its `pivot` (fractions).
bool rotatedContains(const Rect& r, float rotationDeg, Vec2 pivot, Vec2 p);

}  // namespace eng::ui
