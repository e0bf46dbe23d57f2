#pragma once
// The renderer as a whole: which backend draws, the screen size, statistics
// and screenshots. Components (Camera, MeshRenderer, Light, ...) describe the
// scene; the render system draws it in the frame loop's render phase.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int visibleRenderers = 0;  ///< mesh renderers that passed culling
    int culledRenderers = 0;
    int shadowCasters = 0;  ///< renderers drawn into shadow maps (all cascades)
    int particles = 0;
    int flares = 0;
    int quads2d = 0;
    /// The overlay's draw calls and the pixels it covered, blended and not
    /// (quad areas inside their clip; overlaps counted once per quad).
    int uiDrawCalls = 0;
    double uiBlendedPixels = 0;
    double uiOpaquePixels = 0;
    /// Cameras with cacheStatic: 1 when the still part of the view was copied
    /// from the cache this frame; the pixels drawn again around moving things.
    int viewReused = 0;
    int viewRedrawnPixels = 0;
};

class Renderer {
  public:
    enum class Backend { Null, GL };
    static Backend backend();
    /// Drawable size in pixels (set by the application loop on resize).
    static void setScreenSize(int w, int h);
    static Vec2 screenSize();
    /// Resolution of the 3D scene against the screen (0.5..1, clamped): below 1 the
    /// scene is drawn smaller and stretched over the screen; the UI stays at full size.
    static void setRenderScale(float scale);
    static float renderScale();
    /// Pixel size the 3D scene is drawn at this frame.
    static Vec2 sceneSize();
    static const RenderStats& stats();
    /// GL vendor / renderer string ("null" for the null backend).
    static std::string deviceName();
    /// Reads the frame just drawn (valid between the frame and the buffer swap)
    /// as RGBA rows bottom to top. False on the null backend.
    static bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h);
    /// Writes the frame just drawn as a PNG; false (and a log line) on failure.
    static bool saveScreenshot(const std::string& file);
    /// Blocks until the GPU finished (benchmarks).
    static void finish();

    /// Passes of a frame, for benchmarks that measure what each one costs by
    /// switching it off. All are on unless a benchmark says otherwise.
    enum Pass : unsigned {
        PassShadows = 1u << 0,
        PassOpaque = 1u << 1,
        PassSky = 1u << 2,
        PassTransparent = 1u << 3,  ///< blended meshes, particles, flares
        PassOverlay = 1u << 4,      ///< the UI and the immediate overlay
        PassAll = 0x1fu,
    };
    static void setPasses(unsigned mask);
    static unsigned passes();

    /// A headless run shows nothing: the render phase gathers no scene and
    /// text is not laid out (the UI tree and its logic still run). Off by
    /// default, so tests on the null backend still see what would be drawn.
    static void setHeadless(bool on);
    static bool headless();
};

}  // namespace eng
