#include "game/ui/menu_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"

namespace game {

namespace {

using eng::Vec2;

// Signed distances in pixels: negative inside.
float box(Vec2 p, Vec2 c, Vec2 half, float round) {
    Vec2 q = glm::abs(p - c) - half + Vec2(round);
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - round;
}
float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}
float triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    float d = std::min({segment(p, a, b, 0.0f), segment(p, b, c, 0.0f), segment(p, c, a, 0.0f)});
    auto side = [&](Vec2 e0, Vec2 e1) { return (e1.x - e0.x) * (p.y - e0.y) - (e1.y - e0.y) * (p.x - e0.x); };
    float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -d : d;
}

struct Layer {
    std::function<float(Vec2)> sdf;
    eng::Color color;
};

// Paints layers back to front with a one-pixel soft edge; rows bottom to top, unpremultiplied.
std::shared_ptr<eng::Resource> paint(int w, int h, const std::vector<Layer>& layers) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vec2 p(x + 0.5f, y + 0.5f);
            float r = 0, g = 0, b = 0, a = 0;
            for (const Layer& l : layers) {
                float cov = std::clamp(0.5f - l.sdf(p), 0.0f, 1.0f) * l.color.a;
                r = r * (1 - cov) + l.color.r * cov;
                g = g * (1 - cov) + l.color.g * cov;
                b = b * (1 - cov) + l.color.b * cov;
                a = a * (1 - cov) + cov;
            }
            uint8_t* o = &px[(static_cast<size_t>(y) * w + x) * 4];
            float inv = a > 0.0f ? 1.0f / a : 0.0f;
            o[0] = static_cast<uint8_t>(std::clamp(r * inv, 0.0f, 1.0f) * 255.0f + 0.5f);
            o[1] = static_cast<uint8_t>(std::clamp(g * inv, 0.0f, 1.0f) * 255.0f + 0.5f);
            o[2] = static_cast<uint8_t>(std::clamp(b * inv, 0.0f, 1.0f) * 255.0f + 0.5f);
            o[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return eng::Texture::fromPixels(w, h, px.data());
}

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
        return paint(96, 96, {{[](Vec2 p) { return triangle(p, {22, 48}, {70, 80}, {70, 16}) - 4.0f; }, kWhite}});
    });
    add("Textures/menu_arrow_right", [] {
        return paint(96, 96, {{[](Vec2 p) { return triangle(p, {74, 48}, {26, 80}, {26, 16}) - 4.0f; }, kWhite}});
    });
    add("Textures/lock", [] {
        // Price card: a dark rounded card with an amber padlock in its upper part
        // (the price text sits over the lower part).
        auto card = [](Vec2 p) { return box(p, {64, 64}, {62, 62}, 18); };
        auto shackle = [](Vec2 p) { return std::max(std::fabs(circle(p, {64, 90}, 17)) - 5.0f, 86.0f - p.y); };
        auto legs = [](Vec2 p) { return std::min(box(p, {47, 84}, {5, 6}, 1), box(p, {81, 84}, {5, 6}, 1)); };
        auto body = [](Vec2 p) { return box(p, {64, 70}, {27, 19}, 6); };
        auto hole = [](Vec2 p) { return std::min(circle(p, {64, 73}, 5.5f), box(p, {64, 66}, {2.5f, 7}, 1)); };
        return paint(128, 128, {{card, eng::Color{0.07f, 0.08f, 0.11f, 0.86f}},
                                {[](Vec2 p) { return std::fabs(box(p, {64, 64}, {60, 60}, 16)) - 1.2f; }, kAmber},
                                {shackle, kAmber}, {legs, kAmber}, {body, kAmber}, {hole, kDark}});
    });
    add("Textures/menu_logo", [] {
        // Credits coin: amber disc, dark ring, white plus.
        return paint(128, 128, {{[](Vec2 p) { return circle(p, {64, 64}, 60); }, kAmber},
                                {[](Vec2 p) { return std::fabs(circle(p, {64, 64}, 50)) - 3.0f; }, kDark},
                                {[](Vec2 p) { return std::min(box(p, {64, 64}, {28, 8}, 3), box(p, {64, 64}, {8, 28}, 3)); },
                                 kWhite}});
    });
    add("Textures/menu_video", [] {
        // Advert picture: a screen with a play triangle.
        return paint(128, 96, {{[](Vec2 p) { return box(p, {64, 48}, {60, 44}, 14); }, kAmber},
                               {[](Vec2 p) { return box(p, {64, 48}, {52, 36}, 9); }, kDark},
                               {[](Vec2 p) { return triangle(p, {88, 48}, {52, 70}, {52, 26}) - 2.0f; }, kWhite}});
    });
}

}  // namespace game
