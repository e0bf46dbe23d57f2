#pragma once
// Engine-internal: the picture of what stands still, for a camera with
// `cacheStatic` (the showroom: a fixed camera, one turning car). The backend
// draws the still opaque geometry once, lit and shadowed by the still casters
// only, and keeps it; each later frame copies it back and draws everything
// again only inside the screen rectangle that the moving things, their
// shadows and every blended thing cover. Outside that rectangle no pixel can
// differ from a full redraw, so the picture stays the same.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/detail/backend.h"

namespace eng::render_detail {

/// Pixels of the scene target, end exclusive, origin bottom left.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
};

class StaticViewCache {
  public:
    enum class Mode {
        Off,    ///< draw the whole frame as usual
        Build,  ///< draw the still part, save() it, then draw the rectangle
        Reuse,  ///< restore() the saved picture, then draw the rectangle
    };
    StaticViewCache() = default;
    StaticViewCache(const StaticViewCache&) = delete;
    StaticViewCache& operator=(const StaticViewCache&) = delete;

    /// This frame's mode; for Build and Reuse, `dirty` is what must be drawn
    /// again (empty when nothing moves). `shadows`: whether the frame has a shadow map.
    Mode plan(const SceneList& s, bool shadows, PixelRect& dirty);
    /// The still part of the last planned frame (opaque items and casters only).
    const SceneList& stillPart() const { return mStill; }
    /// Copies the scene target (framebuffer `fbo`, `w` x `h`) into the cache.
    void save(unsigned fbo, int w, int h);
    /// Copies the cache back into framebuffer `fbo`.
    void restore(unsigned fbo, int w, int h);
    /// Copies one rectangle of the cache back into framebuffer `fbo`.
    void restore(unsigned fbo, const PixelRect& r);
    /// Frees the GL objects (with a current context).
    void release();

  private:
    struct Stamp {
        Mat4 model{1.0f};
        const Material* material = nullptr;
        int shader = 0;
        Color color;
        const void* texture = nullptr;
        const Mesh* mesh = nullptr;
        unsigned meshVersion = 0;
        bool cast = false, receive = false;
        uint64_t seen = 0;   // frame this stamp was last taken
        bool still = false;  // the same as the frame before
        bool operator==(const Stamp& o) const;
    };
    bool touch(const DrawItem& d);
    std::vector<float> frameKey(const SceneList& s, bool shadows) const;

    std::unordered_map<const MeshRenderer*, Stamp> mStamps;
    uint64_t mFrame = 0;
    SceneList mStill;
    std::vector<const MeshRenderer*> mCachedSet, mSetScratch;
    std::vector<float> mCachedKey;
    bool mValid = false;
    unsigned mFbo = 0, mColor = 0;
    int mW = 0, mH = 0;
};

/// Screen rectangle (pixels of a `w` x `h` target) covering world box `b` seen
/// through `viewProj`, grown by `margin` pixels; false when part of the box is
/// behind the camera (nothing sensible to bound).
bool screenRectOf(const Bounds& b, const Mat4& viewProj, int w, int h, int margin, PixelRect& out);

}  // namespace eng::render_detail
