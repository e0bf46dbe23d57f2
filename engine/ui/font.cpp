/*
 * Loads a TrueType file, bakes its glyphs into one atlas per whole pixel size, and lays out
 * multi-line text from the baked advances. Font::get finds and caches the regular and bold fonts;
 * measuring and drawing ask Impl::atlas for their size, which bakes it on a miss. Both walk the
 * text with the same line splitter and the same advances, so measured blocks match what is drawn.
 * Failed loads and bakes are remembered as well, so they are not repeated on every call until the
 * fonts or atlases are released.
 */
#include "engine/ui/font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/draw2d.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace eng::ui {
namespace {
// Baked code points: printable ASCII and Latin-1.
constexpr int kRange0First = 32, kRange0Count = 95;
// Covers 160 to 255; the control codes 127 to 159 between the two ranges have no glyph.
constexpr int kRange1First = 160, kRange1Count = 96;
constexpr int kGlyphCount = kRange0Count + kRange1Count;
constexpr int kMinPixelSize = 4, kMaxPixelSize = 256;

// Tried in order by Font::get; the first file that opens is used.
const char* const kRegularCandidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                          "/usr/share/fonts/dejavu/DejaVuSans.ttf",
                                          "/usr/share/fonts/TTF/DejaVuSans.ttf"};
const char* const kBoldCandidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                       "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
                                       "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"};

// Index 0 is the regular font and 1 the bold one. tried is separate from the pointer so that a
// missing font is searched for and logged once, not on every call.
struct FontSlots {
    std::string regularPath, boldPath;
    std::unique_ptr<Font> fonts[2];
    bool tried[2] = {false, false};
};
FontSlots& slots() {
    static FontSlots s;
    return s;
}

// Next code point of UTF-8 text; bad bytes give '?'.
int nextCodepoint(std::string_view s, size_t& i) {
    // The caller must make sure i is inside the text. At least one byte is consumed per call, so
    // loops over a line always end.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // The lead byte tells how many bytes follow. 0x80 to 0xBF can only continue a sequence, so one
    // of those at the start is bad.
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return '?';
    // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F and leaves 3; the loop
    // then makes 3 * 64 + 41 = 233.
    int cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so a cut-off sequence costs one '?' and the next
        // character is still read properly.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Maps a code point to its slot in Atlas::chars, where the second range follows the first: 65
// gives 33, and 233 gives 95 + 73 = 168. Anything not baked uses the slot of '?', so the result is
// always a valid index.
int glyphIndex(int cp) {
    if (cp >= kRange0First && cp < kRange0First + kRange0Count) return cp - kRange0First;
    if (cp >= kRange1First && cp < kRange1First + kRange1Count)
        return kRange0Count + cp - kRange1First;
    return '?' - kRange0First;
}
}  // namespace

struct Font::Impl {
    struct Atlas {
        std::shared_ptr<Texture> texture;
        int w = 0, h = 0;
        stbtt_packedchar chars[kGlyphCount];
        float ascent = 0, lineHeight = 0;
    };
    std::string path;
    // stbtt_fontinfo keeps a pointer into these bytes, so the buffer must not change or move after
    // stbtt_InitFont.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
    // In unscaled font units; each atlas multiplies them by its own scale.
    int ascent = 0, descent = 0, lineGap = 0;
    // Keyed by the rounded pixel size. A failed bake is stored too, with a null texture.
    std::map<int, std::unique_ptr<Atlas>> atlases;

    Atlas* atlas(float pixelSize) {
        // Rounding lets close sizes share an atlas: 15.6 and 16.2 both use 16. Requests beyond the
        // limits use the nearest one, so text asked for at 400 is measured and drawn at 256.
        int size =
            std::clamp(static_cast<int>(std::lround(pixelSize)), kMinPixelSize, kMaxPixelSize);
        auto it = atlases.find(size);
        if (it != atlases.end()) return it->second.get();
        auto a = std::make_unique<Atlas>();
        float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(size));
        a->ascent = ascent * scale;
        // descent is normally negative, so subtracting it adds the part below the baseline: ascent
        // 1900, descent -480 and no gap at scale 0.01 give 23.8 pixels.
        a->lineHeight = (ascent - descent + lineGap) * scale;
        // The smallest power-of-two atlas (each side at most twice the other)
        // that holds the glyphs' boxes with some slack; doubled until packing
        // succeeds. Each atlas lives on in the GL texture, so a square guess
        // would waste up to three quarters of a large size's megabytes.
        double area = 0.0;
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < (r ? kRange1Count : kRange0Count); ++k) {
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                stbtt_GetCodepointBitmapBox(&info, (r ? kRange1First : kRange0First) + k, scale,
                                            scale, &x0, &y0, &x1, &y1);
                // The 2 added to each side leaves room for the one-pixel padding used when
                // packing.
                area += double(x1 - x0 + 2) * double(y1 - y0 + 2);
            }
        int w = 64, h = 64;
        // For an area of 6000 the goal is 6900: 64 x 64 holds 4096, so the width doubles, and 128
        // x 64 with 8192 is enough.
        while (double(w) * h < area * 1.15) {
            if (w == h)
                w *= 2;
            else
                h *= 2;
        }
        std::vector<unsigned char> pixels;
        for (int attempt = 0; attempt < 6; ++attempt) {
            // Resizes to the current attempt and wipes what a failed one has drawn.
            pixels.assign(static_cast<size_t>(w) * h, 0);
            stbtt_pack_context pc;
            if (!stbtt_PackBegin(&pc, pixels.data(), w, h, 0, 1, nullptr)) break;
            stbtt_PackSetOversampling(&pc, 1, 1);
            stbtt_pack_range ranges[2] = {};
            // STBTT_POINT_SIZE makes stb take the size as the em size, matching the scale used
            // above for the boxes and line metrics. A plain number would mean the height from
            // ascent to descent and give smaller glyphs.
            ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(size));
            ranges[0].first_unicode_codepoint_in_range = kRange0First;
            ranges[0].num_chars = kRange0Count;
            ranges[0].chardata_for_range = a->chars;
            ranges[1].font_size = STBTT_POINT_SIZE(static_cast<float>(size));
            ranges[1].first_unicode_codepoint_in_range = kRange1First;
            ranges[1].num_chars = kRange1Count;
            // The second range starts right after the first; glyphIndex relies on this layout.
            ranges[1].chardata_for_range = a->chars + kRange0Count;
            int packed = stbtt_PackFontRanges(&pc, data.data(), 0, ranges, 2);
            stbtt_PackEnd(&pc);
            // Zero means some glyphs did not fit. The shorter side is then doubled, 128 x 64 to
            // 128 x 128 to 256 x 128, for six attempts at most.
            if (packed) {
                // stb writes rows top to bottom; textures are bottom to top.
                std::vector<uint8_t> flipped(pixels.size());
                for (int y = 0; y < h; ++y)
                    std::copy_n(pixels.data() + static_cast<size_t>(y) * w, w,
                                flipped.data() + static_cast<size_t>(h - 1 - y) * w);
                a->texture =
                    Texture::fromPixels(w, h, flipped.data(), Texture::Format::R8, true, false);
                a->w = w;
                a->h = h;
                break;
            }
            if (w > h)
                h *= 2;
            else
                w *= 2;
        }
        // The atlas is stored even without a texture, so the bake and this warning are not
        // repeated for the size. Its line height is still usable, and draw checks the texture.
        if (!a->texture)
            Log::warning("[ui] could not bake glyphs of " + path + " at size " +
                         std::to_string(size));
        Atlas* raw = a.get();
        atlases.emplace(size, std::move(a));
        return raw;
    }

    float advance(const Atlas& a, int cp) const { return a.chars[glyphIndex(cp)].xadvance; }

    // Widths of each line, written to `widths` as they come.
    template <class F>
    void forEachLine(std::string_view text, const Atlas& a, F&& f) const {
        // Text splits into one line more than it has newlines: an empty text is one line of width
        // 0, and a trailing newline adds an empty line that counts towards the height.
        size_t start = 0;
        while (true) {
            size_t end = text.find('\n', start);
            std::string_view line =
                text.substr(start, end == std::string_view::npos ? text.npos : end - start);
            float w = 0.0f;
            for (size_t i = 0; i < line.size();) w += advance(a, nextCodepoint(line, i));
            f(line, w);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
};

Font* Font::get(bool bold) {
    auto& s = slots();
    int k = bold ? 1 : 0;
    if (!s.tried[k]) {
        // Set before loading, so a failure is not retried until releaseAll clears the flag.
        s.tried[k] = true;
        std::string path = bold ? s.boldPath : s.regularPath;
        if (path.empty()) {
            for (const char* c : bold ? kBoldCandidates : kRegularCandidates)
                if (std::ifstream(c).good()) {
                    path = c;
                    break;
                }
        }
        if (path.empty()) {
            Log::warning(std::string("[ui] no ") + (bold ? "bold " : "") +
                         "DejaVu Sans font found in the system font folders; text is not drawn");
        } else {
            auto f = std::make_unique<Font>(path);
            // A font that failed to load is dropped, so callers get null and never an unusable
            // font.
            if (f->valid()) s.fonts[k] = std::move(f);
        }
    }
    // The slot keeps ownership; the pointer is good until setPaths or releaseAll.
    return s.fonts[k].get();
}

void Font::setPaths(std::string regular, std::string bold) {
    // Also clears the tried flags, without which the next get would not look at the new paths.
    releaseAll();
    slots().regularPath = std::move(regular);
    slots().boldPath = std::move(bold);
}

void Font::releaseAll() {
    auto& s = slots();
    for (int k = 0; k < 2; ++k) {
        s.fonts[k].reset();
        s.tried[k] = false;
    }
}

void Font::releaseAtlases() {
    // The file bytes stay loaded, so baking a size again needs no disk access.
    for (auto& f : slots().fonts)
        if (f) f->mImpl->atlases.clear();
}

// Failure leaves ok false instead of throwing; lineHeight and measure then return zeros and draw
// does nothing.
Font::Font(std::string path) : mImpl(std::make_unique<Impl>()) {
    mImpl->path = std::move(path);
    std::ifstream in(mImpl->path, std::ios::binary);
    if (!in) {
        Log::warning("[ui] cannot read font " + mImpl->path + "; text is not drawn");
        return;
    }
    mImpl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    mImpl->data.shrink_to_fit();  // grown by doubling: up to a third spare
    // An empty file counts as damaged, without handing stb a buffer that has no bytes.
    int offset = mImpl->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(mImpl->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&mImpl->info, mImpl->data.data(), offset)) {
        Log::warning("[ui] damaged font " + mImpl->path + "; text is not drawn");
        return;
    }
    stbtt_GetFontVMetrics(&mImpl->info, &mImpl->ascent, &mImpl->descent, &mImpl->lineGap);
    mImpl->ok = true;
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Font::~Font() = default;

bool Font::valid() const { return mImpl->ok; }

int Font::atlasCount() const { return static_cast<int>(mImpl->atlases.size()); }

float Font::lineHeight(float pixelSize) {
    if (!mImpl->ok) return 0.0f;
    return mImpl->atlas(pixelSize)->lineHeight;
}

Vec2 Font::measure(std::string_view text, float pixelSize) {
    if (!mImpl->ok) return {0, 0};
    auto* a = mImpl->atlas(pixelSize);
    float w = 0.0f;
    int lines = 0;
    mImpl->forEachLine(text, *a, [&](std::string_view, float lw) {
        w = std::max(w, lw);
        ++lines;
    });
    return {w, lines * a->lineHeight};
}

Rect Font::alignedBounds(const Rect& box, std::string_view text, float pixelSize, TextAnchor al) {
    Vec2 size = measure(text, pixelSize);
    // The anchor value numbers a 3 x 3 grid row by row: 5 gives column 2 and row 1, the right edge
    // at middle height.
    int col = static_cast<int>(al) % 3, row = static_cast<int>(al) / 3;
    // Columns 0, 1 and 2 put none, half or all of the spare width on the left. A box 200 wide with
    // text 80 wide shifts by 60 when centred; text wider than the box sticks out evenly on both
    // sides.
    float x = box.x + (box.w - size.x) * 0.5f * static_cast<float>(col);
    // Rows: 0 upper, 1 middle, 2 lower.
    float y = box.y + (box.h - size.y) * (1.0f - 0.5f * static_cast<float>(row));
    return {x, y, size.x, size.y};
}

void Font::draw(const Rect& box, std::string_view text, float pixelSize, TextAnchor al,
                const Color& c) {
    if (!mImpl->ok || text.empty() || Renderer::headless()) return;
    auto* a = mImpl->atlas(pixelSize);
    if (!a->texture) return;
    Rect bounds = alignedBounds(box, text, pixelSize, al);
    int col = static_cast<int>(al) % 3;
    // The first baseline lies one ascent below the top of the block. It is rounded to a whole
    // pixel to keep the glyphs sharp.
    float baseline = std::round(bounds.yMax() - a->ascent);
    mImpl->forEachLine(text, *a, [&](std::string_view line, float lw) {
        // Each line is aligned in the box by its own width, so the lines of a centred block are
        // centred one by one.
        float pen = std::round(box.x + (box.w - lw) * 0.5f * static_cast<float>(col));
        float penY = 0.0f;
        for (size_t i = 0; i < line.size();) {
            int cp = nextCodepoint(line, i);
            stbtt_aligned_quad q;
            // Moves pen on by the glyph's advance. The quad comes back with y pointing down,
            // relative to a baseline at 0.
            stbtt_GetPackedQuad(a->chars, a->w, a->h, glyphIndex(cp), &pen, &penY, &q, 1);
            // Spaces have no visible box; they are skipped only after the pen has moved.
            if (q.x1 <= q.x0 || q.y1 <= q.y0) continue;
            // Turns the quad to y up: with baseline 50, y0 = -10 and y1 = 2 the rectangle starts
            // at 48 and is 12 high.
            Rect r{q.x0, baseline - q.y1, q.x1 - q.x0, q.y1 - q.y0};
            // The atlas rows were flipped when baked, so v is mirrored as well: t0 = 0.25 and t1 =
            // 0.5 become 0.5 to 0.75.
            Rect uv{q.s0, 1.0f - q.t1, q.s1 - q.s0, q.t1 - q.t0};
            Draw2D::glyphQuad(r, c, a->texture.get(), uv);
        }
        baseline -= a->lineHeight;
    });
}

Vec2 measureText(std::string_view text, float fontSize, bool bold) {
    Font* f = Font::get(bold);
    return f ? f->measure(text, fontSize) : Vec2{0, 0};
}

Rect textBounds(const Rect& box, std::string_view text, float fontSize, TextAnchor a, bool bold) {
    if (Font* f = Font::get(bold)) return f->alignedBounds(box, text, fontSize, a);
    // Without a font the result is an empty rectangle at the anchor point, using the same grid:
    // anchor 2 in a box 200 x 50 gives the corner at x + 200, y + 50.
    int col = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
    return {box.x + box.w * 0.5f * col, box.y + box.h * (1.0f - 0.5f * row), 0, 0};
}

}  // namespace eng::ui
