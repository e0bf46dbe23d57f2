/*
 * Keeps a colour picture of the things that stay still, so that it can be copied back instead of
 * drawn again. plan() compares opaque and casting mesh renderers with their stamps from the frame
 * before, and gathers the projected bounds and shadows of whatever moves into one dirty rectangle.
 * It then answers Off, Build or Reuse, the last when the set of still renderers and the frame key
 * match the stored ones. save() copies a framebuffer into the picture and the restore() pair
 * copies it back, so plan() comes first in a frame.
 */
#include "engine/render/detail/static_view_cache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/transform.h"
#include "engine/render/detail/gl_targets.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/sky_dome.h"
#include "engine/render/texture.h"

namespace eng::render_detail {
namespace {

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// size is the full edge, so growing by 0.3 on each side turns an edge of 1 into 1.6.
Bounds grow(const Bounds& b, float by) { return {b.center, b.size + Vec3(2.0f * by)}; }

void push(std::vector<float>& k, const Color& c) { k.insert(k.end(), {c.r, c.g, c.b, c.a}); }
void push(std::vector<float>& k, const Vec3& v) { k.insert(k.end(), {v.x, v.y, v.z}); }

}  // namespace

// False means no usable rectangle: a point at or behind the eye has no valid projection, so the
// caller must count the whole screen. True with an empty out means the points are off screen. With
// w at 800, a clip x/w of 0.25 gives 0.625 * 800 = 500.
bool screenRectOf(const Vec3* p, int n, const Mat4& viewProj, int w, int h, int margin,
                  PixelRect& out) {
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (int i = 0; i < n; ++i) {
        const Vec4 c = viewProj * Vec4(p[i], 1.0f);
        if (c.w < 1e-3f) return false;
        const float sx = (c.x / c.w * 0.5f + 0.5f) * float(w),
                    sy = (c.y / c.w * 0.5f + 0.5f) * float(h);
        x0 = std::min(x0, sx);
        x1 = std::max(x1, sx);
        y0 = std::min(y0, sy);
        y1 = std::max(y1, sy);
    }
    // Widened before the off-screen test, so something just past the edge still counts when its
    // margin reaches in.
    x0 -= float(margin);
    y0 -= float(margin);
    x1 += float(margin);
    y1 += float(margin);
    out = {};
    if (x1 <= 0.0f || y1 <= 0.0f || x0 >= float(w) || y0 >= float(h)) return true;
    out = {std::max(0, int(std::floor(x0))), std::max(0, int(std::floor(y0))),
           std::min(w, int(std::ceil(x1))), std::min(h, int(std::ceil(y1)))};
    return true;
}

// Pixels around a moving shadow: the filter's taps and the normal offset reach past its edge.
constexpr int kShadowMargin = 12;

// Bits 0, 1 and 2 of i choose the maximum of x, y and z: i = 5 is max x, min y, max z.
void corners(const Bounds& b, Vec3* out) {
    const Vec3 mn = b.min(), mx = b.max();
    for (int i = 0; i < 8; ++i)
        out[i] = Vec3(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z);
}

// seen and still are left out, as they record earlier answers and not how the thing looks.
bool StaticViewCache::Stamp::operator==(const Stamp& o) const {
    return model == o.model && material == o.material && shader == o.shader && color == o.color &&
           texture == o.texture && mesh == o.mesh && meshVersion == o.meshVersion &&
           cast == o.cast && receive == o.receive;
}

// Still means an equal stamp in two frames running. First met in frame 10, a renderer counts as
// moving; unchanged in frame 11, it is still; missing in 11 and back in 12, it counts as moving
// again.
bool StaticViewCache::touch(const DrawItem& d) {
    Stamp now;
    now.model = d.model;
    now.material = d.material;
    now.shader = int(d.material->shader);
    now.color = d.material->color;
    now.texture = d.material->texture.get();
    now.mesh = d.mesh;
    now.meshVersion = d.mesh->version();
    now.cast = d.renderer->castShadows;
    now.receive = d.renderer->receiveShadows;
    auto [it, added] = mStamps.try_emplace(d.renderer, now);
    Stamp& s = it->second;
    // The first call this frame has already set seen to mFrame, so testing again would fail the
    // seen + 1 check and call a still thing moving.
    if (!added && s.seen == mFrame) return s.still;  // listed twice (drawn and casting)
    now.still = !added && s.seen + 1 == mFrame && s == now;
    now.seen = mFrame;
    s = now;
    return s.still;
}

// Values are compared exactly, so the slightest camera move or colour change gives another key. A
// sky adds 12 floats, so its coming or going changes the length as well.
std::vector<float> StaticViewCache::frameKey(const SceneList& s, bool shadows) const {
    const FrameView& v = s.view;
    std::vector<float> k(&v.viewProj[0][0], &v.viewProj[0][0] + 16);
    k.insert(k.end(),
             {float(v.width), float(v.height), float(Renderer::passes()), shadows ? 1.0f : 0.0f});
    push(k, v.clear);
    if (const Light* l = s.light) {
        push(k, l->direction());
        push(k, l->color);
        k.insert(k.end(), {l->intensity, l->shadowStrength, l->shadowBias,
                           float(int(l->shadowResolution)), float(int(l->shadows))});
    }
    const RenderSettings& rs = RenderSettings::get();
    push(k, rs.ambientColor);
    push(k, rs.fogColor);
    k.insert(k.end(), {rs.fog ? 1.0f : 0.0f, rs.fogStart, rs.fogEnd, float(rs.shadowCascades),
                       rs.shadowDistance, float(int(rs.shadowQuality))});
    if (const SkyDome* sky = SkyDome::main()) {
        push(k, sky->topColor);
        push(k, sky->horizonColor);
        push(k, sky->bottomColor);
    }
    return k;
}

StaticViewCache::Mode StaticViewCache::plan(const SceneList& s, bool shadows, PixelRect& dirty) {
    const FrameView& v = s.view;
    dirty = {};
    if (!v.hasCamera || !v.cacheStatic) {
        if (mFbo) release();  // a full-screen picture the race has no use for
        // With the stamps gone, things have to prove themselves still again once caching is back
        // on.
        mStamps.clear();
        return Mode::Off;
    }
    ++mFrame;
    // Particles and debug lines are drawn straight from their lists: not bounded here.
    bool full = !debugLines().empty();
    for (const ParticleEmitter* e : registry().emitters)
        if (e->isActiveAndEnabled() && e->particleCount() > 0) full = true;

    mStill.view = v;
    mStill.light = s.light;
    mStill.opaque.clear();
    mStill.casters.clear();
    mStill.blended.clear();
    mStill.skinned.clear();
    mStill.skinnedCasters.clear();
    mSetScratch.clear();
    float floorY = std::numeric_limits<float>::max();
    std::vector<Bounds> moving, movingCasters;
    std::vector<const DrawItem*> movingItems, movingCasterItems;
    for (const DrawItem& d : s.opaque) {
        if (touch(d)) {
            mStill.opaque.push_back(d);
            mSetScratch.push_back(d.renderer);
            floorY = std::min(floorY, d.renderer->worldBounds().min().y);
        } else {
            movingItems.push_back(&d);
        }
    }
    for (const DrawItem& d : s.casters) {
        if (touch(d)) {
            mStill.casters.push_back(d);
            mSetScratch.push_back(d.renderer);
        } else {
            movingCasterItems.push_back(&d);
        }
    }
    // Blended things are never kept: they are drawn over the picture every frame.
    for (const DrawItem& d : s.blended) {
        touch(d);
        moving.push_back(d.renderer->worldBounds());
    }
    for (const SkinnedDrawItem& d : s.skinned) moving.push_back(d.renderer->worldBounds());
    for (const SkinnedDrawItem& d : s.skinnedCasters)
        movingCasters.push_back(d.renderer->worldBounds());
    // Past a brightness of 4 the box stops growing: size 1 at brightness 9 gives an edge of 2 * 1
    // * 2 = 4.
    for (const LampFlare* f : registry().flares)
        if (f->isActiveAndEnabled() && f->brightness > 0.0f)
            moving.push_back({f->transform().position(),
                              Vec3(2.0f * f->size * std::sqrt(std::min(f->brightness, 4.0f)))});
    // A renderer that is both drawn and casting was pushed twice. Sorting also makes the
    // comparison with mCachedSet independent of draw order.
    std::sort(mSetScratch.begin(), mSetScratch.end());
    mSetScratch.erase(std::unique(mSetScratch.begin(), mSetScratch.end()), mSetScratch.end());
    // Drops the stamps of renderers no longer listed, going by frame number and not through the
    // pointer: in frame 240, one last seen in 237 goes and one from 238 stays.
    if (mFrame % 120 == 0)
        std::erase_if(mStamps, [&](const auto& e) { return e.second.seen + 2 < mFrame; });

    PixelRect r;
    Vec3 pts[32];
    auto add = [&](int n, int margin = 3) {
        PixelRect q;
        if (!screenRectOf(pts, n, v.viewProj, v.width, v.height, margin, q))
            full = true;
        else
            r = unite(r, q);
    };
    for (const Bounds& b : moving) {
        corners(b, pts);
        add(8);
    }
    auto hullPoints = [&](const DrawItem& d) {
        const std::array<Vec3, 16>& h = d.mesh->hull();
        for (int i = 0; i < 16; ++i) pts[i] = Vec3(d.model * Vec4(h[i], 1.0f));
    };
    for (const DrawItem* d : movingItems) {
        hullPoints(*d);
        add(16);
    }
    if (shadows && s.light) {
        // A moving caster's shadow lies in its box swept along the light down
        // to the lowest still thing (the hull of its corners and their
        // shadows there); grown for the filter's reach.
        const Vec3 lf = s.light->direction();
        for (const Bounds& b : movingCasters) {
            // A light near the horizon, or one shining up, throws shadows too long to bound, and
            // -lf.y is a divisor below, so the whole screen counts as dirty.
            if (lf.y > -0.2f) {
                full = true;
                break;
            }
            const Bounds g = grow(b, 0.3f);
            const float low = floorY < std::numeric_limits<float>::max() ? floorY : g.min().y;
            corners(g, pts);
            // Each corner slides along the light until it reaches low: with lf at (0.6, -0.8, 0),
            // a corner 2 above low goes 2 / 0.8 = 2.5 times lf, which is 1.5 along x and 2 down. A
            // corner already below low stays put.
            for (int i = 0; i < 8; ++i)
                pts[8 + i] = pts[i] + lf * std::clamp((pts[i].y - low) / -lf.y, 0.0f, 500.0f);
            add(16, kShadowMargin);
        }
        // Mesh casters: their hull, grown, and its shadow.
        for (const DrawItem* d : movingCasterItems) {
            if (lf.y > -0.2f) {
                full = true;
                break;
            }
            hullPoints(*d);
            Vec3 c(0.0f);
            for (int i = 0; i < 16; ++i) c += pts[i] / 16.0f;
            for (int i = 0; i < 16; ++i) pts[i] += normalizeSafe(pts[i] - c) * 0.3f;
            const float low = floorY < std::numeric_limits<float>::max() ? floorY : pts[0].y;
            for (int i = 0; i < 16; ++i) {
                pts[16 + i] = pts[i] + lf * std::clamp((pts[i].y - low) / -lf.y, 0.0f, 500.0f);
            }
            add(32, kShadowMargin);
        }
    }
    if (mSetScratch.empty()) {
        mValid = false;
        return Mode::Off;
    }
    // Redrawing most of the screen anyway: the copy would only add to it.
    if (full || double(r.area()) > 0.6 * double(v.width) * double(v.height)) return Mode::Off;
    dirty = r;
    std::vector<float> key = frameKey(s, shadows);
    // A thing that starts to move drops out of mSetScratch through touch() and comes back after a
    // still frame, so the set changes both times.
    if (mValid && mSetScratch == mCachedSet && key == mCachedKey) return Mode::Reuse;
    mCachedSet = mSetScratch;
    mCachedKey = std::move(key);
    mValid = true;
    return Mode::Build;
}

void StaticViewCache::save(unsigned fbo, int w, int h) {
    if (!mFbo || w != mW || h != mH) {
        release();
        makeColorTarget(w, h, GL_NEAREST, mColor, mFbo);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // With mValid off, plan() won't answer Reuse for a picture that doesn't exist.
            release();
            mValid = false;
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            return;
        }
        mW = w;
        mH = h;
    }
    // A scissor box would clip the blit, which has to cover the full picture. Only colour is kept,
    // not depth.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

// Needs an earlier save() of the same w x h, since the sizes aren't compared here.
void StaticViewCache::restore(unsigned fbo, int w, int h) {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

// r must lie inside the picture, as the clamping in screenRectOf() arranges.
void StaticViewCache::restore(unsigned fbo, const PixelRect& r) {
    if (!mFbo || r.empty()) return;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

// Needs a current GL context. The names are zeroed, so a second call deletes nothing.
void StaticViewCache::release() {
    if (mFbo) glDeleteFramebuffers(1, &mFbo);
    if (mColor) glDeleteTextures(1, &mColor);
    mFbo = mColor = 0;
    mW = mH = 0;
    mValid = false;
}

}  // namespace eng::render_detail
