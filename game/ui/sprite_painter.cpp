/*
 * Rasterises a list of distance shapes into an RGBA texture. paint() walks the image in square
 * tiles, sorts every layer into missing, covering or crossing the tile, then blends the layers at
 * each pixel in list order. The shape functions give the distances that a layer's sdf returns.
 * Colour gathers as floats weighted by coverage and is turned into bytes last.
 */
#include "game/ui/sprite_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/texture.h"

namespace game::sprite {

using eng::Vec2;

// `half` is the outer half size, corners included: the box shrinks by `round` and the final
// subtraction grows it back. With half (10, 10), round 2 and p 12 to the right of c, q is (4, -8)
// and the result 4 + 0 - 2 = 2. Inside, the larger of q.x and q.y gives the depth.
float box(Vec2 p, Vec2 c, Vec2 half, float round) {
    Vec2 q = glm::abs(p - c) - half + Vec2(round);
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - round;
}

float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

// h is the nearest point's place along a-b, held to the ends. The points a and b must differ,
// since their squared distance is the divisor.
float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// The nearest edge gives the size and the three cross products the sign. All of one sign, either
// way, means inside, so the corners may run clockwise or anticlockwise.
float triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    float d = std::min({segment(p, a, b, 0.0f), segment(p, b, c, 0.0f), segment(p, c, a, 0.0f)});
    auto side = [&](Vec2 e0, Vec2 e1) {
        return (e1.x - e0.x) * (p.y - e0.y) - (e1.y - e0.y) * (p.x - e0.x);
    };
    float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -d : d;
}

namespace {

constexpr int kTile = 8;
// From a tile's centre to its farthest pixel centre, plus room for rounding.
const float kTileReach = std::sqrt(2.0f) * (kTile - 1) * 0.5f + 0.01f;

enum class Cover : uint8_t { None, Full, Edge };

}  // namespace

std::shared_ptr<eng::Resource> paint(int w, int h, const std::vector<Layer>& layers) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    std::vector<Cover> cover(layers.size());
    // One sample at a tile's centre tells which layers miss or wholly cover all of
    // it; only the layers with an edge there are sampled at every pixel.
    for (int ty = 0; ty < h; ty += kTile)
        for (int tx = 0; tx < w; tx += kTile) {
            const int x1 = std::min(tx + kTile, w), y1 = std::min(ty + kTile, h);
            const Vec2 centre((tx + x1) * 0.5f, (ty + y1) * 0.5f);
            for (size_t i = 0; i < layers.size(); ++i) {
                const float d = layers[i].sdf(centre);
                // The reach is about 4.96 pixels, so a centre distance of 5.46 or more keeps every
                // pixel centre at least 0.5 outside, where coverage is 0. Tiles cut short at the
                // border are smaller, so the same limits hold.
                cover[i] = d >= 0.5f + kTileReach    ? Cover::None
                           : d <= -0.5f - kTileReach ? Cover::Full
                                                     : Cover::Edge;
            }
            for (int y = ty; y < y1; ++y)
                for (int x = tx; x < x1; ++x) {
                    Vec2 p(x + 0.5f, y + 0.5f);
                    float r = 0, g = 0, b = 0, a = 0;
                    for (size_t i = 0; i < layers.size(); ++i) {
                        if (cover[i] == Cover::None) continue;
                        const Layer& l = layers[i];
                        const float inside = cover[i] == Cover::Full
                                                 ? 1.0f
                                                 : std::clamp(0.5f - l.sdf(p), 0.0f, 1.0f);
                        // A half-covered opaque layer on an empty pixel leaves r at half the
                        // layer's red and a at 0.5; the division below restores the full red.
                        const float cov = inside * l.color.a;
                        r = r * (1 - cov) + l.color.r * cov;
                        g = g * (1 - cov) + l.color.g * cov;
                        b = b * (1 - cov) + l.color.b * cov;
                        a = a * (1 - cov) + cov;
                    }
                    uint8_t* o = &px[(static_cast<size_t>(y) * w + x) * 4];
                    // Stored unpremultiplied: undo the blend's weighting by coverage.
                    float inv = a > 0.0f ? 1.0f / a : 0.0f;
                    o[0] = static_cast<uint8_t>(std::clamp(r * inv, 0.0f, 1.0f) * 255.0f + 0.5f);
                    o[1] = static_cast<uint8_t>(std::clamp(g * inv, 0.0f, 1.0f) * 255.0f + 0.5f);
                    o[2] = static_cast<uint8_t>(std::clamp(b * inv, 0.0f, 1.0f) * 255.0f + 0.5f);
                    o[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
                }
        }
    return eng::Texture::fromPixels(w, h, px.data());
}

}  // namespace game::sprite
