#pragma once
// Screen-space quads drawn after the 3D scene, in the order they are queued
// (the UI tree during renderUi, then onGui overlays). Coordinates are pixels,
// origin bottom left, y up. The null backend only records the queue.
#include "engine/core/math.h"
#include "engine/core/rect.h"

namespace eng {

class Texture;

class Draw2D {
  public:
    /// Queues a tinted quad; `tex` null draws solid colour. `uv` selects the texture
    /// region (0..1, origin bottom left). The quad turns by `rotationDeg`
    /// (counter-clockwise) about `pivot` (fractions of the rectangle).
    static void quad(const Rect& r, const Color& c, const Texture* tex = nullptr,
                     const Rect& uv = {0, 0, 1, 1}, float rotationDeg = 0.0f,
                     Vec2 pivot = {0.5f, 0.5f});
    /// Like quad, but an R8 texture's red channel is used as coverage (glyphs).
    static void glyphQuad(const Rect& r, const Color& c, const Texture* tex, const Rect& uv);
    /// Limits later quads to a screen rectangle (w <= 0 turns clipping off).
    static void setClip(const Rect& r);
    /// Size of the drawable area in pixels.
    static Vec2 screenSize();
    /// Number of quads queued this frame (tests, statistics).
    static int queuedCount();
};

}  // namespace eng
