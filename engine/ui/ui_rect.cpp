/*
 * Turns anchors, pivot, offsets and canvas scale into pixel rectangles. Nothing is cached: each
 * query climbs the scene parents through parentLayout() to a canvas or the whole screen, then
 * applies computeScreenRect() on the way back down, so a changed field shows in the next query.
 * Rotation is kept out of the rectangles and summed separately; hit tests combine the two in
 * rotatedContains().
 */
#include "engine/ui/ui_rect.h"

#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"

namespace eng::ui {

// Growing the offset shrinks the size and shifts the position by the share beyond the pivot, which
// holds the opposite corner still. With size 100, pivot 0.5 and position 0, moving the minimum
// from -50 to -30 gives size 80 and position 10, so the maximum stays 50.
void UiRect::setOffsetMin(Vec2 v) {
    Vec2 change = v - offsetMin();
    mSizeDelta -= change;
    mAnchoredPosition += change * (Vec2(1.0f) - mPivot);
}

void UiRect::setOffsetMax(Vec2 v) {
    Vec2 change = v - offsetMax();
    mSizeDelta += change;
    mAnchoredPosition += change * mPivot;
}

Quat UiRect::localRotation() const { return angleAxis(mRotation, Vec3(0, 0, 1)); }

// Keeps only the direction in which the turned x axis points in the xy plane, as an angle from
// -180 to 180: a turn of 270 degrees is stored as -90.
void UiRect::setLocalRotation(const Quat& q) {
    Vec3 x = q * Vec3(1, 0, 0);
    mRotation = std::atan2(x.y, x.x) * kRad2Deg;
}

// Only sizeDelta and anchoredPosition are scaled, as the parent is already in pixels. For a parent
// 800 wide at x 0, anchors 0.25 and 0.75, sizeDelta 20, position 10, pivot 0.5 and scale 2, the
// width is 400 + 40 = 440, the pivot lies at 420 and x is 200.
Rect UiRect::computeScreenRect(const Rect& parent, float scale) const {
    Vec2 pmin{parent.x, parent.y}, psize{parent.w, parent.h};
    Vec2 aMin = pmin + psize * mAnchorMin;
    Vec2 aMax = pmin + psize * mAnchorMax;
    Vec2 size = (aMax - aMin) + mSizeDelta * scale;
    Vec2 pivotPos = aMin + (aMax - aMin) * mPivot + mAnchoredPosition * scale;
    return {pivotPos.x - size.x * mPivot.x, pivotPos.y - size.y * mPivot.y, size.x, size.y};
}

// Starts at the parent, so a canvas on `obj` itself is not considered. On an object with both
// components the canvas wins and ends the climb; a UiRect recurses and hands the canvas scale down
// unchanged.
void parentLayout(const SceneObject& obj, Rect& parentRect, float& scale) {
    const SceneObject* p = obj.parent();
    // Objects without a UiRect pass their parent's rectangle through.
    while (p) {
        if (auto* c = p->getComponent<Canvas>()) {
            parentRect = c->screenRect();
            scale = c->scaleFactor();
            return;
        }
        if (auto* r = p->getComponent<UiRect>()) {
            Rect pr;
            float s = 1.0f;
            parentLayout(*p, pr, s);
            parentRect = r->computeScreenRect(pr, s);
            scale = s;
            return;
        }
        p = p->parent();
    }
    Vec2 sz = screenSize();
    parentRect = {0, 0, sz.x, sz.y};
    scale = 1.0f;
}

Rect UiRect::screenRect() const {
    if (auto* c = sceneObject().getComponent<Canvas>()) return c->screenRect();
    Rect pr;
    float s = 1.0f;
    parentLayout(sceneObject(), pr, s);
    return computeScreenRect(pr, s);
}

Rect UiRect::rect() const {
    Rect pr;
    float s = 1.0f;
    parentLayout(sceneObject(), pr, s);
    Rect r = sceneObject().getComponent<Canvas>() ? pr : computeScreenRect(pr, s);
    float w = r.w / s, h = r.h / s;
    return {-mPivot.x * w, -mPivot.y * h, w, h};
}

Vec2 UiRect::screenPivot() const {
    Rect r = screenRect();
    return {r.x + r.w * mPivot.x, r.y + r.h * mPivot.y};
}

float UiRect::screenRotation() const {
    float rot = 0.0f;
    for (const SceneObject* o = &sceneObject(); o; o = o->parent())
        if (auto* r = o->getComponent<UiRect>()) rot += r->rotation();
    return rot;
}

// Turns the point back instead of turning the rectangle. For a 100 by 20 rectangle turned 90
// degrees about its centre, a point 40 above the centre maps to 40 right of it, which is inside.
bool rotatedContains(const Rect& r, float rotationDeg, Vec2 pivot, Vec2 p) {
    if (rotationDeg == 0.0f) return r.contains(p);
    Vec2 c{r.x + r.w * pivot.x, r.y + r.h * pivot.y};
    float a = -rotationDeg * kDeg2Rad;
    Vec2 d = p - c;
    Vec2 q{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)};
    return r.contains(q + c);
}

bool UiRect::containsScreenPoint(Vec2 p) const {
    return rotatedContains(screenRect(), screenRotation(), mPivot, p);
}

void UiRect::read(const Json& j) {
    json::read(j, "anchorMin", mAnchorMin);
    json::read(j, "anchorMax", mAnchorMax);
    json::read(j, "anchoredPosition", mAnchoredPosition);
    json::read(j, "sizeDelta", mSizeDelta);
    json::read(j, "pivot", mPivot);
    json::read(j, "rotation", mRotation);
    Vec2 v;
    // Offsets come last because their setters work from the size, position and pivot read above,
    // and override them where both are given.
    if (json::read(j, "offsetMin", v)) setOffsetMin(v);
    if (json::read(j, "offsetMax", v)) setOffsetMax(v);
}

}  // namespace eng::ui
