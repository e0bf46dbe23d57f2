/*
 * Implements the clickable UI controls on top of pointer events. A shared base records which
 * pointers hover over and press a control and turns that, together with the interactable and focus
 * flags, into a tint on a target graphic; button, slider and toggle add a click, a draggable value
 * and an on/off state. The read methods only fill fields, and visual updates return early until
 * awake has marked the control live. Child parts are named by path and looked up at every use, so
 * no pointers to them are kept.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_hook.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"

namespace eng::ui {

// The event system holds raw pointers to the hovered and pressed objects. Clearing them here means
// a press begun before the disable brings no later drag, up or click, even if the object is
// enabled again meanwhile.
void PointerHandler::onDisable() { EventSystem::forget(&sceneObject()); }
void PointerHandler::onDestroy() { EventSystem::forget(&sceneObject()); }

void PointerHook::fire(PointerEventType t, const PointerEventData& e) {
    // Callbacks may add entries; index against the live size, read by value.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].eventId != t || !mEntries[i].callback) continue;
        // The copy keeps the callable alive if the callback grows mEntries and the vector moves
        // its storage.
        Callback cb = mEntries[i].callback;
        cb(e);
    }
}

// ---- Selectable ----

Selectable::Selectable(const Selectable& o)
    : PointerHandler(o),
      normalColor(o.normalColor),
      highlightedColor(o.highlightedColor),
      pressedColor(o.pressedColor),
      disabledColor(o.disabledColor),
      mInteractable(o.mInteractable),
      mTargetPath(o.mTargetPath),
      mNavigation(o.mNavigation),
      mDefaultFocus(o.mDefaultFocus) {}

void Selectable::setFocusShown(bool on) {
    if (on == mFocusShown) return;
    mFocusShown = on;
    applyTint();
}

void Selectable::setInteractable(bool on) {
    if (on == mInteractable) return;
    mInteractable = on;
    // A press held at this moment is forgotten, so after turning the control on again only a new
    // pointer down counts as a press.
    if (!on) mPressedBy.clear();
    applyTint();
}

SceneObject* Selectable::resolve(const std::string& path) const {
    // An empty path means the control's own object; any other path may find nothing, so callers
    // check for null.
    if (path.empty()) return &sceneObject();
    return sceneObject().findChild(path);
}

Graphic* Selectable::targetGraphic() const {
    SceneObject* o = resolve(mTargetPath);
    return o ? o->getComponent<Graphic>() : nullptr;
}

// The first matching state wins: a control both hovered and pressed shows pressedColor, and one
// that is not interactable shows disabledColor whatever the pointers do.
void Selectable::applyTint() {
    if (!live()) return;
    Graphic* g = targetGraphic();
    if (!g) return;
    if (!mInteractable)
        g->setTint(disabledColor);
    else if (isPressed())
        g->setTint(pressedColor);
    else if (isHovered() || mFocusShown)
        g->setTint(highlightedColor);
    else
        g->setTint(normalColor);
}

void Selectable::onPointerEnter(const PointerEventData& e) {
    // Ids are stored instead of a flag: with pointers 1 and 2 both over the control, the exit of 1
    // leaves 2 listed and the control stays hovered.
    if (std::find(mHoveredBy.begin(), mHoveredBy.end(), e.pointerId) == mHoveredBy.end())
        mHoveredBy.push_back(e.pointerId);
    applyTint();
}

void Selectable::onPointerExit(const PointerEventData& e) {
    std::erase(mHoveredBy, e.pointerId);
    applyTint();
}

void Selectable::onPointerDown(const PointerEventData& e) {
    // Hover is recorded even when the control is not interactable, but presses are not. A control
    // turned on under a resting pointer is therefore highlighted at once.
    if (!mInteractable) return;
    if (std::find(mPressedBy.begin(), mPressedBy.end(), e.pointerId) == mPressedBy.end())
        mPressedBy.push_back(e.pointerId);
    applyTint();
}

void Selectable::onPointerUp(const PointerEventData& e) {
    std::erase(mPressedBy, e.pointerId);
    applyTint();
}

void Selectable::awake() {
    // Must come before applyTint, which does nothing while the control is not live.
    mLive = true;
    applyTint();
}
void Selectable::onEnable() { applyTint(); }

void Selectable::onDisable() {
    // EventSystem::forget sends no exit or up events, so the lists have to be emptied here or the
    // control would come back still hovered or pressed.
    mHoveredBy.clear();
    mPressedBy.clear();
    mFocusShown = false;
    applyTint();
    PointerHandler::onDisable();
}

void Selectable::read(const Json& j) {
    json::read(j, "interactable", mInteractable);
    json::read(j, "normalColor", normalColor);
    json::read(j, "highlightedColor", highlightedColor);
    json::read(j, "pressedColor", pressedColor);
    json::read(j, "disabledColor", disabledColor);
    json::read(j, "targetGraphic", mTargetPath);
    json::read(j, "navigation", mNavigation);
    json::read(j, "defaultFocus", mDefaultFocus);
}

// ---- Button ----

void Button::onPointerClick(const PointerEventData&) {
    // The event system also delivers clicks to controls that are not interactable; this test is
    // what stops them.
    if (!interactable() || !isActiveAndEnabled()) return;
    if (clickHook) clickHook(*this);
    onClick.invoke();
}

// ---- Slider ----

void Slider::setMinValue(float v) {
    // Running the current value through set again pulls it into the new range. With limits 0 to 10
    // and value 3, raising the minimum to 5 makes the value 5 and notifies listeners.
    mMin = v;
    set(mValue, true);
    updateVisuals();
}

void Slider::setMaxValue(float v) {
    mMax = v;
    set(mValue, true);
    updateVisuals();
}

void Slider::setWholeNumbers(bool on) {
    // Turning this on rounds the current value, 2.4 to 2, and notifies; turning it off keeps a
    // value that is within the limits.
    mWholeNumbers = on;
    set(mValue, true);
    updateVisuals();
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const {
    // Equal limits would divide by zero. Swapped limits work: minimum 10, maximum 0 and value 7.5
    // give -2.5 / -10 = 0.25.
    if (mMax == mMin) return 0.0f;
    return clamp01((mValue - mMin) / (mMax - mMin));
}

void Slider::set(float v, bool notify) {
    // std::clamp needs its lower bound first, and the limits may be swapped.
    float lo = std::min(mMin, mMax), hi = std::max(mMin, mMax);
    // NaN and both infinities become the lower limit; NaN would pass through the clamp unchanged.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (mWholeNumbers) v = std::round(v);
    // An unchanged value notifies nobody, but the visuals are still refreshed because the limits
    // may have moved under it.
    if (v == mValue) {
        updateVisuals();
        return;
    }
    mValue = v;
    updateVisuals();
    if (notify) onValueChanged.invoke(mValue);
}

UiRect* Slider::fillRect() const {
    // Here an empty path means there is no such part. Passing it to resolve would return the
    // slider itself and updateVisuals would move its anchors.
    if (mFillPath.empty()) return nullptr;
    SceneObject* o = resolve(mFillPath);
    return o ? o->getComponent<UiRect>() : nullptr;
}

UiRect* Slider::handleRect() const {
    if (mHandlePath.empty()) return nullptr;
    SceneObject* o = resolve(mHandlePath);
    return o ? o->getComponent<UiRect>() : nullptr;
}

void Slider::updateVisuals() {
    if (!live()) return;
    float n = normalizedValue();
    bool vertical = mDirection == Direction::BottomToTop || mDirection == Direction::TopToBottom;
    bool reversed = mDirection == Direction::RightToLeft || mDirection == Direction::TopToBottom;
    int axis = vertical ? 1 : 0;
    // The fill stretches from the starting end to n, the handle collapses to a point at n, and the
    // other axis keeps 0 to 1. For n = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed
    // with the handle at 0.75.
    if (UiRect* f = fillRect()) {
        Vec2 mn{0, 0}, mx{1, 1};
        if (reversed)
            mn[axis] = 1.0f - n;
        else
            mx[axis] = n;
        f->setAnchorMin(mn);
        f->setAnchorMax(mx);
    }
    if (UiRect* h = handleRect()) {
        Vec2 mn{0, 0}, mx{1, 1};
        mn[axis] = mx[axis] = reversed ? 1.0f - n : n;
        h->setAnchorMin(mn);
        h->setAnchorMax(mx);
    }
}

void Slider::setFromPointer(Vec2 p) {
    // The track is the handle's (or else the fill's) parent area, else the slider itself.
    Rect track;
    UiRect* part = handleRect();
    if (!part) part = fillRect();
    SceneObject* trackObj =
        part && part->sceneObject().parent() ? part->sceneObject().parent() : &sceneObject();
    if (auto* r = trackObj->getComponent<UiRect>())
        track = r->screenRect();
    else {
        float s;
        parentLayout(sceneObject(), track, s);
    }
    bool vertical = mDirection == Direction::BottomToTop || mDirection == Direction::TopToBottom;
    bool reversed = mDirection == Direction::RightToLeft || mDirection == Direction::TopToBottom;
    float len = vertical ? track.h : track.w;
    if (len <= 0.0f) return;
    // With a horizontal track at x = 100 and 200 wide, a pointer at x = 150 gives 0.25, or 0.75
    // when reversed. Points beyond the ends are clamped.
    float n = clamp01(vertical ? (p.y - track.y) / len : (p.x - track.x) / len);
    if (reversed) n = 1.0f - n;
    setNormalizedValue(n);
}

void Slider::onPointerDown(const PointerEventData& e) {
    // The base records the press first; onDrag depends on it through isPressed.
    Selectable::onPointerDown(e);
    if (interactable()) setFromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
    if (interactable() && isPressed()) setFromPointer(e.position);
}

void Slider::awake() {
    // The base call makes the control live, without which updateVisuals returns early.
    Selectable::awake();
    updateVisuals();
}

void Slider::read(const Json& j) {
    Selectable::read(j);
    json::read(j, "minValue", mMin);
    json::read(j, "maxValue", mMax);
    json::read(j, "wholeNumbers", mWholeNumbers);
    json::read(j, "fillRect", mFillPath);
    json::read(j, "handleRect", mHandlePath);
    int d = static_cast<int>(mDirection);
    // A number outside 0 to 3 is ignored and the current direction stays.
    if (json::read(j, "direction", d) && d >= 0 && d <= 3) mDirection = static_cast<Direction>(d);
    // The value is handled after the limits and wholeNumbers because it is fitted to them. It is
    // stored directly, so listeners are not called; without a "value" key the current value is
    // fitted instead.
    float v = mValue;
    json::read(j, "value", v);
    float lo = std::min(mMin, mMax), hi = std::max(mMin, mMax);
    mValue = std::clamp(std::isfinite(v) ? v : lo, lo, hi);
    if (mWholeNumbers) mValue = std::round(mValue);
}

// ---- Toggle ----

void Toggle::setIsOn(bool on) {
    if (on == mIsOn) return;
    mIsOn = on;
    updateVisuals();
    onValueChanged.invoke(mIsOn);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    // There is no equality test here, so this call also brings the graphic back in line when the
    // state is unchanged.
    mIsOn = on;
    updateVisuals();
}

void Toggle::updateVisuals() {
    // The check mark graphic is optional; without a path the toggle still changes state and
    // notifies.
    if (!live() || mGraphicPath.empty()) return;
    if (SceneObject* o = resolve(mGraphicPath))
        if (auto* g = o->getComponent<Graphic>()) g->setEnabled(mIsOn);
}

void Toggle::onPointerClick(const PointerEventData&) {
    if (interactable() && isActiveAndEnabled()) setIsOn(!mIsOn);
}

void Toggle::awake() {
    Selectable::awake();
    updateVisuals();
}

void Toggle::read(const Json& j) {
    Selectable::read(j);
    json::read(j, "isOn", mIsOn);
    json::read(j, "graphic", mGraphicPath);
}

}  // namespace eng::ui
