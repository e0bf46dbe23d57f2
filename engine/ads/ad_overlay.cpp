/*
 * Paints the state of an AdService for one frame and reports a click on Skip, without changing the
 * service. drawOverlay() takes the screen size, gets its rectangles from overlayLayout() and draws
 * either the banner or the full-screen video, never both. Sizes in units of a 1280x720 screen are
 * multiplied by one scale factor, while the video picture takes fixed shares of the screen. The
 * caller has to pass a true result on to AdService::skip(), as nothing here closes the video.
 */
#include "engine/ads/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads/ad_service.h"
#include "engine/render/draw2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"

namespace eng::ads {

namespace {

// The tighter of the two ratios wins, so scaled items fit both ways: 1920x1080 gives 1.5, 1280x360
// gives 0.5. The floor of 0.25 keeps tiny windows from shrinking things to nothing.
float uiScale(float w, float h) { return std::max(0.25f, std::min(w / 1280.0f, h / 720.0f)); }

// Solid quad given in overlay coordinates.
void fill(const Rect& r, const Color& c, float screenH) {
    // Overlay y grows downwards from the top, while the quad's y is counted from the bottom. On a
    // 720 high screen a strip at y 0 with height 60 lands at 720 - 0 - 60 = 660.
    Draw2D::quad({r.x, screenH - r.y - r.h, r.w, r.h}, c);
}

// Font sizes are whole numbers of at least 8: 24 px at scale 0.25 would be 6 and becomes 8.
ui::GuiStyle style(float px, ui::TextAnchor a, const Color& c, bool bold = false) {
    ui::GuiStyle s;
    s.fontSize = std::max(8, static_cast<int>(std::lround(px)));
    s.alignment = a;
    s.textColor = c;
    s.bold = bold;
    return s;
}

// One unit of h is a full cycle. Each channel stays between 0.2 and 0.7 of v, so v = 0.8 gives
// 0.16 to 0.56.
Color hueColor(float h, float v) {
    // A slow colour cycle: three phase-shifted cosines stay pleasant at any hue.
    auto ch = [&](float off) { return v * (0.45f + 0.25f * std::cos(6.2831853f * (h + off))); };
    return {ch(0.0f), ch(0.33f), ch(0.67f), 1.0f};
}

}  // namespace

OverlayLayout overlayLayout(const AdService& s, float w, float h) {
    float k = uiScale(w, h);
    OverlayLayout l;
    // The classic 468x60 strip: leaves room for the menu bar's buttons at its sides.
    float bw = std::min(w, 468.0f * k), bh = 60.0f * k;
    // Starts at the top centre; each case below overrides just the coordinates that differ. At
    // 1280x720 the strip is 468x60, so x is 406 here and 812 for the right-hand positions.
    float bx = (w - bw) * 0.5f, by = 0.0f;
    switch (s.bannerPosition()) {
        case BannerPosition::TopLeft:
            bx = 0.0f;
            break;
        case BannerPosition::TopRight:
            bx = w - bw;
            break;
        case BannerPosition::TopCenter:
            break;
        case BannerPosition::Center:
            by = (h - bh) * 0.5f;
            break;
        case BannerPosition::BottomLeft:
            bx = 0.0f;
            by = h - bh;
            break;
        case BannerPosition::BottomCenter:
            by = h - bh;
            break;
        case BannerPosition::BottomRight:
            bx = w - bw;
            by = h - bh;
            break;
    }
    l.banner = {bx, by, bw, bh};
    // The picture ends at 70% of the height, leaving room below for the progress bar and
    // countdown. At 1280x720 it spans y 144 to 504, and Skip sits at (1098, 632).
    float fw = w * 0.62f, fh = h * 0.5f;
    l.frame = {(w - fw) * 0.5f, h * 0.2f, fw, fh};
    float sw = 150.0f * k, sh = 56.0f * k;
    l.skip = {w - sw - 32.0f * k, h - sh - 32.0f * k, sw, sh};
    return l;
}

bool drawOverlay(const AdService& s) {
    if (!s.bannerShowing() && !s.isShowing()) return false;
    Vec2 screen = ui::screenSize();
    float w = screen.x, h = screen.y;
    if (w <= 0.0f || h <= 0.0f) return false;
    float k = uiScale(w, h);
    OverlayLayout l = overlayLayout(s, w, h);
    Color savedColor = Gui::color;
    Gui::color = Color::white();

    if (s.bannerShowing() && !s.isShowing()) {
        fill(l.banner, {0.98f, 0.80f, 0.22f, 1.0f}, h);
        // Inset by 4 scaled pixels on each side, so the first fill remains visible as a border.
        Rect inner{l.banner.x + 4.0f * k, l.banner.y + 4.0f * k, l.banner.w - 8.0f * k,
                   l.banner.h - 8.0f * k};
        fill(inner, {0.14f, 0.16f, 0.22f, 1.0f}, h);
        Gui::label(
            inner, s.testMode() ? "Test advert" : "Advertisement",
            style(24.0f * k, ui::TextAnchor::MiddleCenter, {1.0f, 0.86f, 0.35f, 1.0f}, true));
    }

    bool skipped = false;
    if (s.isShowing()) {
        float t = s.videoElapsed();
        fill({0, 0, w, h}, {0.03f, 0.04f, 0.07f, 1.0f}, h);
        std::string title = s.videoRewarded() ? "Rewarded advert" : "Advert";
        if (s.testMode()) title += " (test)";
        Gui::label({0, h * 0.06f, w, 60.0f * k}, title,
                   style(40.0f * k, ui::TextAnchor::MiddleCenter, Color::white(), true));

        // The "picture": a slow colour wash with a bright band sweeping across.
        const Rect& f = l.frame;
        Color base = hueColor(t * 0.15f, 0.8f);
        fill(f, base, h);
        float band = f.w * 0.18f;
        // The band starts one band width left of the picture and wraps after travelling the
        // picture plus itself, 1.18 widths at 0.35 widths per second, so about every 3.4 s. Both
        // ends are clipped to the picture; at t = 0 nothing is left of it and the fill is skipped.
        float bx = f.x + std::fmod(t * f.w * 0.35f, f.w + band) - band;
        float x0 = std::max(f.x, bx), x1 = std::min(f.x + f.w, bx + band);
        if (x1 > x0) fill({x0, f.y, x1 - x0, f.h}, lerp(base, Color::white(), 0.25f), h);
        Gui::label(f, "Kerbline",
                   style(64.0f * k, ui::TextAnchor::MiddleCenter, {1, 1, 1, 0.9f}, true));

        // Progress along the bottom of the picture.
        float total = s.videoElapsed() + s.videoRemaining();
        // Two seconds into a five-second video gives 0.4. A video of zero length counts as
        // complete, which avoids dividing by zero.
        float frac = total > 0.0f ? clamp01(t / total) : 1.0f;
        fill({f.x, f.y + f.h + 8.0f * k, f.w, 6.0f * k}, {0.25f, 0.25f, 0.3f, 1.0f}, h);
        fill({f.x, f.y + f.h + 8.0f * k, f.w * frac, 6.0f * k}, {1.0f, 0.784f, 0.0f, 1.0f}, h);

        // Rounded up, so 4.2 s left reads 5 and 0 appears only when no time remains.
        int left = static_cast<int>(std::ceil(s.videoRemaining()));
        std::string line = "Closes in " + std::to_string(left);
        if (s.videoRewarded()) line += "  -  watch to the end for your reward";
        Gui::label({0, f.y + f.h + 24.0f * k, w, 40.0f * k}, line,
                   style(24.0f * k, ui::TextAnchor::MiddleCenter, {0.85f, 0.85f, 0.9f, 1.0f}));

        // The button takes its look from the shared skin, so the style is swapped in for this one
        // call and then put back.
        ui::GuiStyle savedButton = Gui::skin().button;
        Gui::skin().button = style(28.0f * k, ui::TextAnchor::MiddleCenter, Color::white(), true);
        skipped = Gui::button(l.skip, "Skip");
        Gui::skin().button = savedButton;
    }
    Gui::color = savedColor;
    return skipped;
}

}  // namespace eng::ads
