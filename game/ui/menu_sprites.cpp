#include "game/ui/menu_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"
#include "game/ui/sprite_painter.h"

namespace game {

namespace {

using eng::Vec2;
using sprite::box;
using sprite::circle;
using sprite::Layer;
using sprite::paint;
using sprite::segment;
using sprite::triangle;

const eng::Color kWhite{1, 1, 1, 1};
const eng::Color kDark{0.07f, 0.08f, 0.11f, 1.0f};
const eng::Color kAmber{1.0f, 0.784f, 0.0f, 1.0f};

// A white rounded rectangle of w x h pixels (tinted by the image colour).
std::shared_ptr<eng::Resource> rounded(int w, int h, float radius) {
    Vec2 c(w * 0.5f, h * 0.5f);
    return paint(w, h, {{[=](Vec2 p) { return box(p, c, c - Vec2(1.0f), radius); }, kWhite}});
}

void add(const char* path, std::function<std::shared_ptr<eng::Resource>()> make) {
    eng::Resources::registerGenerator(path, std::move(make));
}

}  // namespace

void registerMenuSprites() {
    add("Textures/black", [] {
        std::vector<uint8_t> px(4 * 4 * 4, 0);
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        return eng::Texture::fromPixels(4, 4, px.data());
    });
    // Shapes drawn at the aspect they are used at, so their corners stay round.
    add("Textures/menu_panel", [] { return rounded(256, 256, 22); });
    add("Textures/menu_wide", [] { return rounded(512, 128, 22); });
    add("Textures/menu_button", [] { return rounded(256, 80, 24); });
    add("Textures/menu_pill", [] { return rounded(256, 32, 15); });
    add("Textures/menu_round", [] { return rounded(96, 96, 26); });
    add("Textures/menu_arrow_left", [] {
        return paint(96, 96,
                     {{[](Vec2 p) {
                           return triangle(p, {22, 48}, {70, 80}, {70, 16}) - 4.0f;
                       },
                       kWhite}});
    });
    add("Textures/menu_arrow_right", [] {
        return paint(96, 96,
                     {{[](Vec2 p) {
                           return triangle(p, {74, 48}, {26, 80}, {26, 16}) - 4.0f;
                       },
                       kWhite}});
    });
    add("Textures/lock", [] {
        // Price card: a dark rounded card with an amber padlock in its upper part
        // (the price text sits over the lower part).
        auto card = [](Vec2 p) { return box(p, {64, 64}, {62, 62}, 18); };
        auto shackle = [](Vec2 p) {
            return std::max(std::fabs(circle(p, {64, 90}, 17)) - 5.0f, 86.0f - p.y);
        };
        auto legs = [](Vec2 p) {
            return std::min(box(p, {47, 84}, {5, 6}, 1), box(p, {81, 84}, {5, 6}, 1));
        };
        auto body = [](Vec2 p) { return box(p, {64, 70}, {27, 19}, 6); };
        auto hole = [](Vec2 p) {
            return std::min(circle(p, {64, 73}, 5.5f), box(p, {64, 66}, {2.5f, 7}, 1));
        };
        return paint(128, 128,
                     {{card, eng::Color{0.07f, 0.08f, 0.11f, 0.86f}},
                      {[](Vec2 p) {
                           return std::fabs(box(p, {64, 64}, {60, 60}, 16)) - 1.2f;
                       },
                       kAmber},
                      {shackle, kAmber},
                      {legs, kAmber},
                      {body, kAmber},
                      {hole, kDark}});
    });
    add("Textures/lock_badge", [] {
        // Price badge of a locked car or road: a dark pill with an amber edge and a
        // padlock at its left end (the price text sits on the right part).
        auto pill = [](Vec2 p) { return box(p, {128, 32}, {126, 30}, 29); };
        auto shackle = [](Vec2 p) {
            return std::max(std::fabs(circle(p, {34, 38}, 8.5f)) - 2.6f, 36.0f - p.y);
        };
        auto body = [](Vec2 p) { return box(p, {34, 27}, {13, 10}, 3); };
        auto hole = [](Vec2 p) { return circle(p, {34, 28}, 3.0f); };
        return paint(256, 64,
                     {{pill, eng::Color{0.07f, 0.08f, 0.11f, 0.88f}},
                      {[](Vec2 p) {
                           return std::fabs(box(p, {128, 32}, {124, 28}, 27)) - 1.3f;
                       },
                       kAmber},
                      {shackle, kAmber},
                      {body, kAmber},
                      {hole, kDark}});
    });
    add("Textures/menu_logo", [] {
        // Credits coin: amber disc, dark ring, white plus.
        return paint(
            128, 128,
            {{[](Vec2 p) {
                  return circle(p, {64, 64}, 60);
              },
              kAmber},
             {[](Vec2 p) {
                  return std::fabs(circle(p, {64, 64}, 50)) - 3.0f;
              },
              kDark},
             {[](Vec2 p) {
                  return std::min(box(p, {64, 64}, {28, 8}, 3), box(p, {64, 64}, {8, 28}, 3));
              },
              kWhite}});
    });
    add("Textures/menu_video", [] {
        // Advert picture: a screen with a play triangle.
        return paint(128, 96,
                     {{[](Vec2 p) {
                           return box(p, {64, 48}, {60, 44}, 14);
                       },
                       kAmber},
                      {[](Vec2 p) {
                           return box(p, {64, 48}, {52, 36}, 9);
                       },
                       kDark},
                      {[](Vec2 p) {
                           return triangle(p, {88, 48}, {52, 70}, {52, 26}) - 2.0f;
                       },
                       kWhite}});
    });
}

}  // namespace game
