#pragma once
// A value between minValue and maxValue, set by pressing or dragging along the
// slider. The fill child stretches from the start to the value; the handle
// child sits at the value. Both are found by path below the slider.
#include <string>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {

class UiRect;

class Slider : public Selectable {
  public:
    enum class Direction : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue() const { return mMin; }
    float maxValue() const { return mMax; }
    void setMinValue(float v);
    void setMaxValue(float v);
    bool wholeNumbers() const { return mWholeNumbers; }
    void setWholeNumbers(bool on);
    Direction direction() const { return mDirection; }
    void setDirection(Direction d) {
        mDirection = d;
        updateVisuals();
    }

    float value() const { return mValue; }
    /// Clamps (and rounds for whole numbers); listeners run when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    /// Value as 0..1 of the range.
    float normalizedValue() const;
    void setNormalizedValue(float n) { setValue(lerp(mMin, mMax, n)); }

    void setFillRectPath(std::string p) {
        mFillPath = std::move(p);
        updateVisuals();
    }
    void setHandleRectPath(std::string p) {
        mHandlePath = std::move(p);
        updateVisuals();
    }
    UiRect* fillRect() const;
    UiRect* handleRect() const;

    /// Listeners get the new value.
    UiEvent<float> onValueChanged;

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void awake() override;
    void read(const Json& j) override;

  private:
    void set(float v, bool notify);
    void updateVisuals();
    void setFromPointer(Vec2 p);

    float mMin = 0.0f, mMax = 1.0f, mValue = 0.0f;
    bool mWholeNumbers = false;
    Direction mDirection = Direction::LeftToRight;
    std::string mFillPath, mHandlePath;
};

}  // namespace eng::ui
