// What of the overlay changed between two frames: the rectangles a partial
// redraw must cover, and when a whole redraw is the better choice.
#include "engine/render/detail/ui_layer.h"

#include <gtest/gtest.h>

using namespace eng;
using namespace eng::render_detail;

namespace {
// Builds one list entry with a white quad whose alpha can be set, pivoting about its middle. The
// default zero-sized clip leaves the quad unclipped.
DrawnQuad q(const Rect& r, float alpha = 1.0f, float rotation = 0.0f, Rect clip = {0, 0, 0, 0}) {
    return {
        Quad2D{
            r, Color(1, 1, 1, alpha), nullptr, {0, 0, 1, 1}, rotation, {0.5f, 0.5f}, clip, false},
        0};
}
}  // namespace

TEST(UiLayer, ChangedQuadsGiveTheirOldAndNewPlaces) {
    std::vector<DrawnQuad> a = {q({0, 0, 100, 100}), q({10, 10, 5, 5}), q({200, 200, 10, 10})};
    std::vector<DrawnQuad> b = a;
    std::vector<PixelRect> out;
    ASSERT_TRUE(changedRects(a, b, 640, 480, out));
    // True with no rectangles means a partial redraw is possible and there is nothing to draw.
    EXPECT_TRUE(out.empty());

    b[2].q.r.x = 300;  // moved: old and new place, apart
    ASSERT_TRUE(changedRects(a, b, 640, 480, out));
    ASSERT_EQ(out.size(), 2u);
    // Each rectangle is one pixel wider than its quad on every side: 200..210 becomes 199..211.
    EXPECT_EQ(out[0].x0, 199);
    EXPECT_EQ(out[0].x1, 211);
    EXPECT_EQ(out[1].x0, 299);

    b = a;
    b[1].texVersion = 7;  // same quad, its texture changed
    ASSERT_TRUE(changedRects(a, b, 640, 480, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x0, 9);
    EXPECT_EQ(out[0].y1, 16);
}

TEST(UiLayer, OverlappingRectanglesMergeSoNoPixelIsDrawnTwice) {
    std::vector<DrawnQuad> a = {q({10, 10, 20, 20}), q({25, 25, 20, 20}), q({100, 100, 4, 4})};
    std::vector<DrawnQuad> b = a;
    // All three quads change. The first two grow to 9..31 and 24..46, which overlap and must
    // become 9..46; the third stays apart. Blending a half-transparent quad twice over the same
    // pixels would show.
    for (auto& d : b) d.q.c.a = 0.5f;
    std::vector<PixelRect> out;
    ASSERT_TRUE(changedRects(a, b, 640, 480, out));
    ASSERT_EQ(out.size(), 2u);
    // Edges may touch, since x1 and y1 lie just past the last pixel.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = i + 1; j < out.size(); ++j)
            EXPECT_TRUE(out[i].x1 <= out[j].x0 || out[j].x1 <= out[i].x0 ||
                        out[i].y1 <= out[j].y0 || out[j].y1 <= out[i].y0);
    // The order of the rectangles is left open, so the merged one is picked by its left edge.
    const PixelRect& m = out[0].x0 == 9 ? out[0] : out[1];
    EXPECT_EQ(m.x0, 9);
    EXPECT_EQ(m.x1, 46);
}

TEST(UiLayer, TurnedAndClippedQuadsCoverWhatTheyTouch) {
    // A 20x20 square turned 45 degrees reaches ~14.1 pixels from its centre.
    PixelRect t = quadPixels(q({40, 40, 20, 20}, 1, 45).q, 640, 480);
    // The centre is at 50, so the corners reach about 35.9 and 64.1.
    EXPECT_LE(t.x0, 36);
    EXPECT_GE(t.x1, 64);
    PixelRect c = quadPixels(q({0, 0, 200, 200}, 1, 0, {50, 60, 10, 10}).q, 640, 480);
    EXPECT_EQ(c.x0, 49);
    EXPECT_EQ(c.x1, 61);
    EXPECT_EQ(c.y0, 59);
    EXPECT_TRUE(quadPixels(q({-50, -50, 10, 10}).q, 640, 480).empty());
}

TEST(UiLayer, WholeRedrawWhenTheListChangesOrTooMuchMoves) {
    std::vector<DrawnQuad> a = {q({0, 0, 640, 480}, 0.3f), q({10, 10, 5, 5})};
    std::vector<DrawnQuad> b = a;
    std::vector<PixelRect> out;
    b.push_back(q({1, 1, 1, 1}));
    EXPECT_FALSE(changedRects(a, b, 640, 480, out));  // another number of quads
    b = a;
    // The alpha moves by only 0.01, but the changed area is the whole screen.
    b[0].q.c.a = 0.29f;  // a fading full-screen panel
    EXPECT_FALSE(changedRects(a, b, 640, 480, out));
    std::vector<DrawnQuad> many, moved;
    for (int i = 0; i < 10; ++i) many.push_back(q({float(i) * 50, 0, 5, 5}));
    moved = many;
    for (auto& d : moved) d.q.r.y = 100;
    // Ten quads moved down give twenty rectangles too far apart to merge: over a limit of 8, but
    // just within one of 20.
    EXPECT_FALSE(changedRects(many, moved, 640, 480, out, 8));
    EXPECT_TRUE(changedRects(many, moved, 640, 480, out, 20));
}
