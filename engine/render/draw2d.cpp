#include "engine/render/draw2d.h"

#include "engine/render/detail/render_internal.h"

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
    clipRect() = {0, 0, 0, 0};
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
