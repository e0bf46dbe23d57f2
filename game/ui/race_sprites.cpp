/*
 * Builds the race and HUD pictures from distance functions, which are negative inside a shape.
 * Each maker lists layers of a shape and a colour, and paint draws them in order, later ones on
 * top. Subtracting a number grows a shape, fabs(d) - w makes a band reaching w to both sides of
 * the outline, std::min joins shapes and std::max keeps their overlap. Coordinates are pixels with
 * y pointing up.
 */
#include "game/ui/race_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "game/ui/sprite_painter.h"

namespace game {

namespace {

using eng::Vec2;
using sprite::box;
using sprite::circle;
using sprite::Layer;
using sprite::segment;
using sprite::triangle;

// The race sprites are square.
std::shared_ptr<eng::Resource> paint(int n, const std::vector<Layer>& layers) {
    return sprite::paint(n, n, layers);
}

const eng::Color kWhite{1, 1, 1, 1};
const eng::Color kEdge{0.08f, 0.09f, 0.11f, 0.9f};
const eng::Color kAmber{1.0f, 0.784f, 0.0f, 1.0f};
const eng::Color kRed{0.86f, 0.1f, 0.08f, 1.0f};

// A road arrow: shaft up from the bottom, then bent `bend` degrees (+ left), with a head.
std::shared_ptr<eng::Resource> arrow(float bend, bool mirror) {
    const float n = 128.0f, w = 11.0f;
    Vec2 a(64, 14), knee(64, 62);
    // Angles run anticlockwise from the right, so 90 is straight up. A bend of 90 gives 180
    // degrees, a head pointing left; a bend of 45 gives 135, up and to the left.
    float rad = glm::radians(90.0f + bend);
    Vec2 dir(std::cos(rad), std::sin(rad));
    // The sharp bend gets a shorter piece: its tip lies at x = 64 - (26 + 34) = 4, where a length
    // of 30 would put it on the border at 0.
    float len = bend > 60.0f ? 26.0f : 30.0f;
    Vec2 tip = knee + dir * (len + 34.0f);
    Vec2 headBase = knee + dir * len;
    // A quarter turn from dir, so the base of the head reaches 30 pixels to either side of the
    // shaft.
    Vec2 side(-dir.y, dir.x);
    // Mirrors the corner points, not the pixels: a tip at x = 4 moves to 124 and the shaft at 64
    // stays. This also reverses the order of the head's corners, so triangle has to accept both
    // orders.
    auto fix = [&](Vec2 p) { return mirror ? Vec2(n - p.x, p.y) : p; };
    Vec2 A = fix(a), K = fix(knee), H = fix(headBase), T = fix(tip),
         S1 = fix(headBase + side * 30.0f), S2 = fix(headBase - side * 30.0f);
    auto shape = [=](Vec2 p) {
        return std::min({segment(p, A, K, w), segment(p, K, H, w), triangle(p, T, S1, S2)});
    };
    // The edge is the same shape grown by 6 pixels and lies underneath, so a dark rim of that
    // width shows around the white arrow.
    return paint(128, {{[=](Vec2 p) { return shape(p) - 6.0f; }, kEdge}, {shape, kWhite}});
}

void add(const char* path, std::function<std::shared_ptr<eng::Resource>()> make) {
    eng::Resources::registerGenerator(path, std::move(make));
}

}  // namespace

// The makers capture nothing, so they can run long after this function has returned.
void registerRaceSprites() {
    add("Textures/left90", [] { return arrow(90.0f, false); });
    add("Textures/right90", [] { return arrow(90.0f, true); });
    add("Textures/left45", [] { return arrow(45.0f, false); });
    add("Textures/right45", [] { return arrow(45.0f, true); });
    add("Textures/noway", [] {
        // No-entry sign: red disc, white bar.
        return paint(128, {{[](Vec2 p) {
                                // White disc of radius 60 under a red one of 55, which leaves a
                                // white rim 5 pixels wide.
                                return circle(p, {64, 64}, 60);
                            },
                            kWhite},
                           {[](Vec2 p) {
                                return circle(p, {64, 64}, 55);
                            },
                            kRed},
                           {[](Vec2 p) {
                                return box(p, {64, 64}, {38, 10}, 3);
                            },
                            kWhite}});
    });
    add("Textures/pass", [] {
        // Crossing ahead: amber warning triangle with zebra stripes.
        auto tri = [](Vec2 p) { return triangle(p, {64, 120}, {6, 14}, {122, 14}) - 4.0f; };
        std::vector<Layer> l{{[=](Vec2 p) { return tri(p) - 5.0f; }, kEdge}, {tri, kAmber}};
        // Stripe centres lie at x = 36, 55, 74 and 93. box takes half sizes, so each stripe is 10
        // wide and 28 high.
        for (int i = 0; i < 4; ++i) {
            float x = 36.0f + i * 19.0f;
            // x is captured by value because the layers are evaluated in paint, after the loop
            // variable is gone.
            l.push_back({[=](Vec2 p) {
                             // Adding 8 shrinks the triangle, and std::max keeps the part of the
                             // stripe inside it, so no stripe comes nearer than 8 pixels to the
                             // sign's edge.
                             return std::max(box(p, {x, 38}, {5, 14}, 1), tri(p) + 8.0f);
                         },
                         kEdge});
        }
        return paint(128, l);
    });
    // HUD pictures.
    add("Textures/hud_round", [] {
        return paint(64, {{[](Vec2 p) { return box(p, {32, 32}, {31, 31}, 16); }, kWhite}});
    });
    add("Textures/hud_circle", [] {
        return paint(128, {{[](Vec2 p) { return circle(p, {64, 64}, 62); }, kWhite}});
    });
    add("Textures/hud_ring", [] {
        return paint(128, {{[](Vec2 p) {
                                // A ring around radius 56, from 51 to 61.
                                return std::fabs(circle(p, {64, 64}, 56)) - 5.0f;
                            },
                            kWhite}});
    });
    add("Textures/hud_wheel", [] {
        // Steering wheel: rim, hub and three spokes, with a top marker.
        auto rim = [](Vec2 p) { return std::fabs(circle(p, {128, 128}, 104)) - 16.0f; };
        auto spokes = [](Vec2 p) {
            return std::min({circle(p, {128, 128}, 30), segment(p, {128, 128}, {36, 118}, 13),
                             segment(p, {128, 128}, {220, 118}, 13),
                             segment(p, {128, 128}, {128, 30}, 13)});
        };
        // The edge grows rim and spokes as one joined shape. The two coloured layers then cover
        // its inside, so the dark line follows the outline of the whole wheel.
        return paint(256, {{[=](Vec2 p) { return std::min(rim(p), spokes(p)) - 3.0f; }, kEdge},
                           {rim, eng::Color{0.22f, 0.23f, 0.26f, 1}},
                           {spokes, eng::Color{0.35f, 0.36f, 0.4f, 1}},
                           {[](Vec2 p) {
                                // Spans y = 216 to 240, which puts it on the upper part of the rim
                                // (216 to 248).
                                return box(p, {128, 228}, {8, 12}, 3);
                            },
                            kAmber}});
    });
    add("Textures/hud_gauge", [] {
        // Tachometer dial: ticks from 160 degrees round to -110, the last part red.
        std::vector<Layer> l{{[](Vec2 p) {
                                  return circle(p, {128, 128}, 124);
                              },
                              eng::Color{0.05f, 0.06f, 0.08f, 0.75f}},
                             {[](Vec2 p) {
                                  return std::fabs(circle(p, {128, 128}, 120)) - 2.5f;
                              },
                              kWhite}};
        // Fourteen ticks have thirteen gaps, hence the division by 13 with i = 13 included. Each
        // step turns clockwise by about 20.8 degrees, and ticks 11 to 13, from about -68 degrees
        // on, are red.
        for (int i = 0; i <= 13; ++i) {
            float deg = 160.0f - 270.0f * static_cast<float>(i) / 13.0f;
            Vec2 d(std::cos(glm::radians(deg)), std::sin(glm::radians(deg)));
            // Even ticks are longer and thicker: they start at radius 88 instead of 98, and both
            // kinds end at 110, inside the ring at 120.
            bool major = i % 2 == 0;
            Vec2 c(128, 128);
            l.push_back({[=](Vec2 p) {
                             return segment(p, c + d * (major ? 88.0f : 98.0f), c + d * 110.0f,
                                            major ? 3.5f : 2.0f);
                         },
                         i >= 11 ? kRed : kWhite});
        }
        return paint(256, l);
    });
    add("Textures/hud_needle", [] {
        // Points right (0 degrees) from the centre of the picture.
        auto s = [](Vec2 p) {
            // The hub sits at the exact centre, so turning the picture about its centre swings the
            // tip and keeps the hub in place.
            return std::min(triangle(p, {120, 64}, {64, 58}, {64, 70}), circle(p, {64, 64}, 9));
        };
        return paint(128, {{[=](Vec2 p) { return s(p) - 2.0f; }, kEdge}, {s, kRed}});
    });
    add("Textures/hud_left", [] {
        auto s = [](Vec2 p) { return triangle(p, {30, 64}, {92, 102}, {92, 26}) - 6.0f; };
        return paint(128, {{[=](Vec2 p) { return s(p) - 4.0f; }, kEdge}, {s, kWhite}});
    });
    add("Textures/hud_right", [] {
        // The shape of hud_left mirrored about x = 64: 30 becomes 98 and 92 becomes 36. Change
        // both together to keep the pair alike.
        auto s = [](Vec2 p) { return triangle(p, {98, 64}, {36, 102}, {36, 26}) - 6.0f; };
        return paint(128, {{[=](Vec2 p) { return s(p) - 4.0f; }, kEdge}, {s, kWhite}});
    });
    add("Textures/hud_pedal", [] {
        // A ribbed pedal pad.
        std::vector<Layer> l{{[](Vec2 p) {
                                  return box(p, {64, 64}, {34, 52}, 12);
                              },
                              kEdge},
                             {[](Vec2 p) {
                                  return box(p, {64, 64}, {29, 47}, 9);
                              },
                              kWhite}};
        // Ribs at y = 30, 47, 64, 81 and 98, evenly placed about the middle of the pad.
        for (int i = 0; i < 5; ++i) {
            float y = 30.0f + i * 17.0f;
            l.push_back({[=](Vec2 p) {
                             return box(p, {64, y}, {20, 3}, 2);
                         },
                         eng::Color{0.25f, 0.26f, 0.3f, 1}});
        }
        return paint(128, l);
    });
    add("Textures/hud_pause", [] {
        auto s = [](Vec2 p) {
            // Bars from x = 38 to 58 and 70 to 90, with a gap of 12 between them.
            return std::min(box(p, {48, 64}, {10, 30}, 3), box(p, {80, 64}, {10, 30}, 3));
        };
        return paint(128, {{s, kWhite}});
    });
}

}  // namespace game
