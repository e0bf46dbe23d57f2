#pragma once
// Text drawing from a glyph atlas baked with stb_truetype from a system font
// (DejaVu Sans, found at run time). Each pixel size gets its own atlas, baked
// on first use. Without a font file: one log line, text is not drawn and
// measures as zero.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/rect.h"
#include "engine/ui/text_anchor.h"

namespace eng::ui {

class Font {
  public:
    /// The regular or bold system font; nullptr when its file cannot be read.
    static Font* get(bool bold = false);
    /// Sets the font files (empty: search the usual system folders). Drops loaded fonts.
    static void setPaths(std::string regular, std::string bold);
    /// Drops loaded fonts and their atlases (shutdown).
    static void releaseAll();
    /// Drops the baked atlases of the loaded fonts (a new scene bakes the
    /// sizes it uses again on first use: the menu's sizes are not the race's).
    static void releaseAtlases();

    explicit Font(std::string path);
    ~Font();
    bool valid() const;

    /// Distance between baselines at `pixelSize`.
    float lineHeight(float pixelSize);
    /// Width of the widest line and height of all lines.
    Vec2 measure(std::string_view text, float pixelSize);
    /// Where the text block lands inside `box` with alignment `a`.
    Rect alignedBounds(const Rect& box, std::string_view text, float pixelSize, TextAnchor a);
    /// Queues the glyph quads.
    void draw(const Rect& box, std::string_view text, float pixelSize, TextAnchor a,
              const Color& c);
    /// Atlases baked so far.
    int atlasCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

/// Width and height of `text` at `fontSize` pixels in the regular (or bold) font ({0,0} without a
/// font).
Vec2 measureText(std::string_view text, float fontSize, bool bold = false);
/// Bounds of `text` laid out in `box` with alignment `a` (empty at the anchor point without a
/// font).
Rect textBounds(const Rect& box, std::string_view text, float fontSize, TextAnchor a,
                bool bold = false);

}  // namespace eng::ui
