// The painter samples per pixel only the layers with an edge near a tile: its
// pictures must be the ones sampling every layer at every pixel gives.
#include "game/ui/sprite_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace game::sprite {
namespace {

using eng::Color;
using eng::Vec2;

// The plain reference: no tiles and no skipping, just each layer at each pixel, blended in list
// order with later layers on top.
std::vector<uint8_t> everyPixel(int w, int h, const std::vector<Layer>& layers) {
    // Four bytes per pixel, row by row. Widening before the multiplication keeps the size out of
    // int arithmetic.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const Layer& l : layers) {
                // The distance is sampled at the pixel centre and is negative inside the shape.
                // The edge is a ramp one pixel wide: -0.5 gives full cover, 0 gives half and 0.5
                // none, each scaled by the layer's alpha.
                const float cov =
                    std::clamp(0.5f - l.sdf({x + 0.5f, y + 0.5f}), 0.0f, 1.0f) * l.color.a;
                // The sums hold colour already multiplied by cover: white at half cover over
                // nothing gives 0.5 with alpha 0.5.
                r = r * (1 - cov) + l.color.r * cov;
                g = g * (1 - cov) + l.color.g * cov;
                b = b * (1 - cov) + l.color.b * cov;
                a = a * (1 - cov) + cov;
            }
            // Divides the alpha out again, so that example is stored as full white at half alpha.
            // An untouched pixel stays at zero instead of dividing by zero.
            const float inv = a > 0.0f ? 1.0f / a : 0.0f;
            uint8_t* o = &px[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<uint8_t>(std::clamp((k == 0   ? r
                                                        : k == 1 ? g
                                                                 : b) *
                                                           inv,
                                                       0.0f, 1.0f) *
                                                255.0f +
                                            0.5f);
            // Adding 0.5 rounds to the nearest step: alpha 0.85 gives 217.25 and is stored as 217.
            o[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return px;
}

TEST(SpritePainter, TilesSkipNothingTheyShowAtAnySize) {
    const Color edge{0.1f, 0.1f, 0.1f, 0.85f}, white{1, 1, 1, 1}, amber{1.0f, 0.7f, 0.1f, 1};
    struct Case {
        std::string name;
        int w, h;
        std::vector<Layer> layers;
    };
    const std::vector<Case> cases = {
        {"round box on a ring",
         128,
         128,
         {{[](Vec2 p) {
               // Taking the absolute distance turns the circle into a band reaching 5 to either
               // side of radius 56.
               return std::fabs(circle(p, {64, 64}, 56)) - 5.0f;
           },
           edge},
          {[](Vec2 p) {
               return box(p, {64, 64}, {38, 10}, 3);
           },
           white}}},
        // Odd sizes: the last tiles of a row and column are cut short.
        {"outlined triangle, odd size",
         101,
         37,
         {{[](Vec2 p) {
               // Subtracting 4 grows the triangle by 4 pixels, which leaves a dark rim around the
               // amber one above it.
               return triangle(p, {50, 34}, {4, 3}, {97, 5}) - 4.0f;
           },
           edge},
          {[](Vec2 p) {
               return triangle(p, {50, 34}, {4, 3}, {97, 5});
           },
           amber}}},
        {"cut-out and capsules",
         64,
         70,
         {{[](Vec2 p) {
               // The maximum with a negated circle cuts a hole: at the centre the circle term is
               // +12, so the point counts as outside despite the box.
               return std::max(box(p, {32, 35}, {30, 30}, 8), -circle(p, {32, 35}, 12));
           },
           white},
          {[](Vec2 p) {
               return std::min(segment(p, {2, 2}, {62, 68}, 3), segment(p, {62, 2}, {2, 68}, 1.5f));
           },
           edge}}},
        {"one pixel, thin line",
         1,
         1,
         {{[](Vec2 p) {
               return segment(p, {0, 0.5f}, {1, 0.5f}, 0.2f);
           },
           white}}},
        {"a layer wholly inside, one outside",
         40,
         24,
         {{[](Vec2 p) {
               // This box covers the whole picture and none of its edges fall inside, so tiles
               // without an edge must still be filled. The circle far to the left must add
               // nothing.
               return box(p, {20, 12}, {100, 100}, 0);
           },
           amber},
          {[](Vec2 p) {
               return circle(p, {-300, 40}, 10);
           },
           white}}},
    };
    for (const Case& c : cases) {
        auto tex = std::dynamic_pointer_cast<eng::Texture>(paint(c.w, c.h, c.layers));
        ASSERT_NE(tex, nullptr) << c.name;
        ASSERT_TRUE(tex->ensurePixels()) << c.name;
        // Compared byte for byte, so a faint edge lost in a skipped tile shows up. Reordering the
        // float arithmetic of the reference could already shift a value by one step.
        EXPECT_EQ(tex->pixels(), everyPixel(c.w, c.h, c.layers)) << c.name;
    }
}

}  // namespace
}  // namespace game::sprite
