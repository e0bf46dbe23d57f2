#pragma once
// Engine-internal: what of the 2D overlay changed since the last frame, so a
// frame whose UI is mostly as before redraws only the changed rectangles over
// a kept copy of the last finished frame.
#include <vector>

#include "engine/render/detail/render_internal.h"
#include "engine/render/detail/static_view_cache.h"

namespace eng::render_detail {

/// One queued quad as drawn: the quad and its texture's version then.
struct DrawnQuad {
    Quad2D q;
    unsigned texVersion = 0;
};

/// Screen pixels a quad can touch (its turned corners, inside its clip and the
/// screen), grown by a pixel for rounding; empty when it touches none.
PixelRect quadPixels(const Quad2D& q, int screenW, int screenH);

/// Adds `r` to `rects`, merging it with any it overlaps (repeatedly), so the
/// list never covers a pixel twice.
void addMerged(std::vector<PixelRect>& rects, PixelRect r);

/// The rectangles that differ between the overlay drawn last frame and this
/// one (the old and new places of every quad that changed), merged where they
/// overlap. False when a partial redraw would not pay: another number of
/// quads, more than `maxRects` rectangles or more than `maxArea` of the screen.
bool changedRects(const std::vector<DrawnQuad>& before, const std::vector<DrawnQuad>& now,
                  int screenW, int screenH, std::vector<PixelRect>& out, int maxRects = 8,
                  double maxArea = 0.25);

}  // namespace eng::render_detail
