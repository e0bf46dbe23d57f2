#pragma once
// Sprites painted in code from signed distance shapes (pixels, negative
// inside), layered back to front with a one-pixel soft edge. A shape's value
// changes by no more than the distance moved (min, max, abs and offsets of the
// shapes below keep that): the painter relies on it to skip what a layer misses.
// The menu and race screens make all their pictures this way.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace game::sprite {

float box(eng::Vec2 p, eng::Vec2 center, eng::Vec2 half, float round);
float circle(eng::Vec2 p, eng::Vec2 center, float r);
/// Distance to the segment a-b, minus r (a capsule of radius r).
float segment(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b, float r);
float triangle(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b, eng::Vec2 c);

struct Layer {
    std::function<float(eng::Vec2)> sdf;
    eng::Color color;
};

/// An RGBA texture of w x h pixels (rows bottom to top, unpremultiplied).
std::shared_ptr<eng::Resource> paint(int w, int h, const std::vector<Layer>& layers);

}  // namespace game::sprite
