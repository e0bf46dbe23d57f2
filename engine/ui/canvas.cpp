/*
 * Tracks enabled canvases in a shared list of non-owning pointers, which rootCanvases filters and
 * sorts for drawing. Enabling adds a canvas; disabling or destroying it removes it. Scale and
 * screen rectangle both derive from screenSize(), so an override changes them together.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/render/draw2d.h"

namespace eng::ui {
namespace {
std::vector<Canvas*>& enabledCanvases() {
    static std::vector<Canvas*> v;
    return v;
}
Vec2 gScreenOverride{0.0f};
}  // namespace

Vec2 screenSize() {
    if (gScreenOverride.x > 0.0f && gScreenOverride.y > 0.0f) return gScreenOverride;
    Vec2 s = Draw2D::screenSize();
    // Written as a negated test so that NaN also gets the fallback size.
    if (!(s.x > 0.0f && s.y > 0.0f)) return {1280.0f, 720.0f};
    return s;
}

void setScreenSizeOverride(Vec2 size) { gScreenOverride = size; }

float Canvas::scaleFactor() const {
    if (!mScaleWithScreen || mReference.x <= 0.0f || mReference.y <= 0.0f) return 1.0f;
    Vec2 s = screenSize();
    float lw = std::log2(s.x / mReference.x), lh = std::log2(s.y / mReference.y);
    // Blending the logarithms makes opposite ratios cancel: a screen twice as wide and half as
    // high as the reference gives lw = 1, lh = -1, and at match 0.5 a factor of 1.
    return std::exp2(lw + (lh - lw) * mMatch);
}

Rect Canvas::screenRect() const {
    Vec2 s = screenSize();
    return {0, 0, s.x, s.y};
}

void Canvas::read(const Json& j) {
    json::read(j, "referenceResolution", mReference);
    if (json::read(j, "matchWidthOrHeight", mMatch)) mMatch = clamp01(mMatch);
    json::read(j, "scaleWithScreenSize", mScaleWithScreen);
    json::read(j, "sortingOrder", mSortingOrder);
}

void Canvas::onEnable() {
    auto& v = enabledCanvases();
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Canvas::onDisable() { std::erase(enabledCanvases(), this); }

// Erasing an absent pointer does nothing, so this may follow onDisable.
Canvas::~Canvas() { std::erase(enabledCanvases(), this); }

void Canvas::rootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : enabledCanvases()) {
        if (!c->isActiveAndEnabled()) continue;
        SceneObject* p = c->sceneObject().parent();
        bool nested = false;
        // Any ancestor counts, not just the direct parent; whether that canvas is enabled is not
        // tested here.
        for (; p && !nested; p = p->parent()) nested = p->getComponent<Canvas>() != nullptr;
        if (!nested) out.push_back(c);
    }
    // Ids make the order total, so an in-place sort (no temporary buffer, no
    // allocation per frame) gives the same result as a stable one.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->mSortingOrder != b->mSortingOrder) return a->mSortingOrder < b->mSortingOrder;
        return a->sceneObject().id() < b->sceneObject().id();
    });
}

}  // namespace eng::ui
