/*
 * Collects screen-space quads in one list and works out which pixels differ between two such
 * lists. The Draw2D calls append in drawing order, and each quad takes a copy of the clip
 * rectangle in force at that moment, so setClip affects later quads only. clearQuads2d empties the
 * list and lifts the clip. changedRects pairs two recorded lists by index, turns each changed quad
 * into pixel rectangles with quadPixels and joins them with addMerged.
 */
#include "engine/render/draw2d.h"

#include <algorithm>
#include <cmath>

#include "engine/render/detail/render_internal.h"
#include "engine/render/detail/ui_layer.h"

namespace eng {
namespace {
Rect& clipRect() {
    static Rect r{0, 0, 0, 0};
    return r;
}
}  // namespace

namespace render_detail {
std::vector<Quad2D>& quads2d() {
    static std::vector<Quad2D> q;
    return q;
}
void clearQuads2d() {
    quads2d().clear();
    // A clip left set before the clear would otherwise cut quads queued after it.
    clipRect() = {0, 0, 0, 0};
}

PixelRect quadPixels(const Quad2D& q, int screenW, int screenH) {
    float x0 = q.r.x, y0 = q.r.y, x1 = q.r.xMax(), y1 = q.r.yMax();
    if (q.rotation != 0.0f) {
        const Vec2 piv(q.r.x + q.r.w * q.pivot.x, q.r.y + q.r.h * q.pivot.y);
        const float a = glm::radians(q.rotation), cs = std::cos(a), sn = std::sin(a);
        const Vec2 c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        x0 = y0 = 1e30f;
        x1 = y1 = -1e30f;
        for (const Vec2& p : c) {
            const Vec2 d = p - piv;
            const Vec2 t = piv + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
            x0 = std::min(x0, t.x);
            y0 = std::min(y0, t.y);
            x1 = std::max(x1, t.x);
            y1 = std::max(y1, t.y);
        }
    }
    if (q.clip.w > 0.0f) {
        x0 = std::max(x0, q.clip.x);
        y0 = std::max(y0, q.clip.y);
        x1 = std::min(x1, q.clip.xMax());
        y1 = std::min(y1, q.clip.yMax());
    }
    // The negated test also sends NaN corners to the empty result.
    if (!(x1 > x0 && y1 > y0)) return {};
    // Half-open bounds: x from 10.2 to 20.5 becomes 9 to 22 before clamping to the screen.
    PixelRect r{std::max(0, int(std::floor(x0)) - 1), std::max(0, int(std::floor(y0)) - 1),
                std::min(screenW, int(std::ceil(x1)) + 1),
                std::min(screenH, int(std::ceil(y1)) + 1)};
    // A quad off screen has crossed bounds after clamping, such as 1999 to 1920; they become the
    // plain empty rectangle.
    return r.empty() ? PixelRect{} : r;
}

void addMerged(std::vector<PixelRect>& rects, PixelRect r) {
    if (r.empty()) return;
    auto overlap = [](const PixelRect& a, const PixelRect& b) {
        // Rectangles that merely share an edge do not overlap, since the end is exclusive.
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    // Merge until nothing overlaps: a pixel drawn twice would blend twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i)
            if (overlap(rects[i], r)) {
                r = {std::min(r.x0, rects[i].x0), std::min(r.y0, rects[i].y0),
                     std::max(r.x1, rects[i].x1), std::max(r.y1, rects[i].y1)};
                rects.erase(rects.begin() + long(i));
                merged = true;
                // The grown rectangle may now reach entries already passed, so the scan starts
                // again.
                break;
            }
    }
    rects.push_back(r);
}

bool changedRects(const std::vector<DrawnQuad>& before, const std::vector<DrawnQuad>& now,
                  int screenW, int screenH, std::vector<PixelRect>& out, int maxRects,
                  double maxArea) {
    out.clear();
    // Pairing is by index, so another count would compare unrelated quads.
    if (before.size() != now.size()) return false;
    auto same = [](const DrawnQuad& a, const DrawnQuad& b) {
        return a.texVersion == b.texVersion && a.q.tex == b.q.tex && a.q.glyph == b.q.glyph &&
               a.q.r == b.q.r && a.q.c == b.q.c && a.q.uv == b.q.uv &&
               a.q.rotation == b.q.rotation && a.q.pivot == b.q.pivot && a.q.clip == b.q.clip;
    };
    auto add = [&](const PixelRect& r) { addMerged(out, r); };
    for (size_t i = 0; i < now.size(); ++i) {
        if (same(before[i], now[i])) continue;
        // The old place must be redrawn to uncover what lay beneath, the new one to show the quad.
        add(quadPixels(before[i].q, screenW, screenH));
        add(quadPixels(now[i].q, screenW, screenH));
        if (out.size() > size_t(maxRects)) return false;
    }
    double area = 0;
    // The rectangles are disjoint, so the sum counts no pixel twice; a quarter of 1920x1080 is
    // 518400 pixels.
    for (const PixelRect& r : out) area += double(r.area());
    return area <= maxArea * double(screenW) * double(screenH);
}

}  // namespace render_detail

void Draw2D::quad(const Rect& r, const Color& c, const Texture* tex, const Rect& uv,
                  float rotationDeg, Vec2 pivot) {
    render_detail::quads2d().push_back({r, c, tex, uv, rotationDeg, pivot, clipRect(), false});
}

void Draw2D::glyphQuad(const Rect& r, const Color& c, const Texture* tex, const Rect& uv) {
    render_detail::quads2d().push_back({r, c, tex, uv, 0.0f, {0.5f, 0.5f}, clipRect(), true});
}

void Draw2D::setClip(const Rect& r) { clipRect() = r; }

Vec2 Draw2D::screenSize() { return Renderer::screenSize(); }

int Draw2D::queuedCount() { return static_cast<int>(render_detail::quads2d().size()); }

}  // namespace eng
