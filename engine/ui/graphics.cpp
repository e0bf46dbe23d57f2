/*
 * Turns UI graphics into draw calls and fills them from JSON. The derived read() methods start
 * with Graphic::read for the common fields, then take their own and load textures from paths. At
 * draw time the tinted colour decides first: with no alpha left nothing is queued. Images then go
 * to Draw2D as one quad, text to the font picked by its bold flag.
 */
#include <array>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/render/draw2d.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"

namespace eng::ui {
namespace {
// Positions equal TextAnchor values, because textAnchorFromName casts the index: "MiddleCenter" at
// 4 becomes TextAnchor 4. Reordering the names would change what existing data means.
constexpr std::array<const char*, 9> kAnchorNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                     "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                     "LowerLeft",  "LowerCenter",  "LowerRight"};

std::shared_ptr<Texture> loadTexture(const std::string& path) {
    if (path.empty()) return nullptr;
    return Resources::load<Texture>(path);
}
}  // namespace

// Exact, case-sensitive match. On false, out keeps its old value, so Text::read keeps the current
// alignment after a bad name.
bool textAnchorFromName(std::string_view name, TextAnchor& out) {
    for (size_t i = 0; i < kAnchorNames.size(); ++i)
        if (name == kAnchorNames[i]) {
            out = static_cast<TextAnchor>(i);
            return true;
        }
    return false;
}

Color Graphic::drawColor() const {
    return {mColor.r * mTint.r, mColor.g * mTint.g, mColor.b * mTint.b, mColor.a * mTint.a};
}

void Graphic::read(const Json& j) {
    json::read(j, "color", mColor);
    json::read(j, "raycastTarget", mRaycastTarget);
}

void Image::setSprite(const std::string& path) { mSprite = loadTexture(path); }

void Image::draw(const UiPlacement& p) {
    Color c = drawColor();
    if (c.a <= 0.0f) return;
    Draw2D::quad(p.rect, c, mSprite.get(), {0, 0, 1, 1}, p.rotation, p.pivot);
}

void Image::read(const Json& j) {
    Graphic::read(j);
    std::string path;
    if (json::read(j, "sprite", path)) setSprite(path);
}

void RawImage::setTexture(const std::string& path) { mTexture = loadTexture(path); }

void RawImage::draw(const UiPlacement& p) {
    Color c = drawColor();
    if (c.a <= 0.0f) return;
    Draw2D::quad(p.rect, c, mTexture.get(), mUv, p.rotation, p.pivot);
}

void RawImage::read(const Json& j) {
    Graphic::read(j);
    std::string path;
    if (json::read(j, "texture", path)) setTexture(path);
    Vec4 uv;
    if (json::read(j, "uvRect", uv)) mUv = {uv.x, uv.y, uv.z, uv.w};
}

void Text::draw(const UiPlacement& p) {
    Color c = drawColor();
    if (mText.empty() || c.a <= 0.0f) return;
    // The size follows the canvas: fontSize 14 at scale 2 is drawn at 28. Without a font nothing
    // is drawn.
    if (Font* f = Font::get(mBold))
        f->draw(p.rect, mText, static_cast<float>(mFontSize) * p.scale, mAlignment, c);
}

void Text::read(const Json& j) {
    Graphic::read(j);
    json::read(j, "text", mText);
    json::read(j, "fontSize", mFontSize);
    json::read(j, "bold", mBold);
    if (auto it = j.find("alignment"); it != j.end()) {
        if (it->is_string()) {
            if (!textAnchorFromName(it->get<std::string>(), mAlignment))
                Log::warning("[ui] unknown text alignment \"" + it->get<std::string>() + "\"");
        } else if (it->is_number_integer()) {
            // Integers 0 to 8 are taken as the enum value, so 2 is UpperRight. Others leave the
            // alignment as it was, without a warning.
            int a = it->get<int>();
            if (a >= 0 && a < 9) mAlignment = static_cast<TextAnchor>(a);
        }
    }
}

}  // namespace eng::ui
