#pragma once
// Engine-internal: the off-screen target the 3D scene is drawn into when the
// render scale is below 1, and its linear upscale onto the window. The 2D
// overlay is drawn afterwards at the window's own resolution, so text stays sharp.
namespace eng::render_detail {

class ScaledTarget {
  public:
    ScaledTarget() = default;
    ScaledTarget(const ScaledTarget&) = delete;
    ScaledTarget& operator=(const ScaledTarget&) = delete;
    ~ScaledTarget();

    /// Binds the framebuffer the scene of `w` x `h` pixels is drawn into: the
    /// window's (0) when that is the screen size, else this target, (re)made to fit.
    void bind(int w, int h, int screenW, int screenH);
    /// The framebuffer the last bind() made current (0: the window's).
    unsigned framebuffer() const { return mActive ? mFbo : 0; }
    /// After the scene: stretches the target over the window (nothing when unused).
    void present(int screenW, int screenH);
    /// Frees the GL objects (with a current context).
    void release();

  private:
    unsigned mFbo = 0, mColor = 0, mDepth = 0;
    int mW = 0, mH = 0;
    bool mActive = false;
};

/// Scene size for a window of `screen` pixels at `scale` (0.5..1): at least 1 pixel.
int scaledSize(int screen, float scale);

}  // namespace eng::render_detail
