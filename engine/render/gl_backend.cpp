// OpenGL 3.3 core backend (through libepoxy). Passes per frame: shadow map
// (one or two cascades in one atlas), sky, opaque, blended, particles and
// flares, debug lines; then the 2D overlay in present.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/detail/backend.h"
#include "engine/render/detail/gl_shaders.h"
#include "engine/render/detail/gl_targets.h"
#include "engine/render/detail/gpu_handles.h"
#include "engine/render/detail/static_view_cache.h"
#include "engine/render/detail/ui_layer.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_settings.h"
#include "engine/render/scaled_target.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/sky_dome.h"
#include "engine/render/texture.h"

namespace eng::render_detail {
namespace {

// One interleaved record for static meshes, the sky, sprites and debug lines. setMainLayout tells
// GL these offsets and restoreMesh reads the same bytes back, so a change here must reach both.
struct Vertex {
    float pos[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};
// 12 + 12 + 4 + 8 bytes without padding; the stride and the readback in restoreMesh count on it.
static_assert(sizeof(Vertex) == 36);

// Skinned figures: the main layout plus four joint indices and their weights.
struct SkinVertex {
    Vertex base;
    uint8_t joints[4];
    uint8_t weights[4];
};
// The 36 bytes of Vertex plus two groups of four bytes; bindSkinned uses this as its stride.
static_assert(sizeof(SkinVertex) == 44);

// Overlay vertex with its position in screen pixels. The attribute layout is set once in init, and
// appendQuad writes six of these per quad.
struct UiVertex {
    float pos[2];
    float uv[2];
    uint8_t color[4];
};

// Clamps, then rounds to the nearest step: 0.5 gives 128. An alpha of 0.001 gives 0, which is how
// the overlay decides that a quad is invisible.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Compiles one stage from three strings joined in order, so the defines are in force for the
// source that follows them. On failure it logs the driver's message, deletes the shader and
// returns 0.
GLuint compile(GLenum type, const char* src, const char* what, const char* defines) {
    GLuint s = glCreateShader(type);
    const char* srcs[3] = {shaders::kGlslHeader, defines, src};
    glShaderSource(s, 3, srcs, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("[render] shader ") + what + " failed: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Both stages get the same defines, so what the vertex stage passes on and what the fragment stage
// expects are switched together. Failure is logged and returned as 0, which callers test for.
GLuint link(const char* vs, const char* fs, const char* what, const char* defines = "") {
    GLuint v = compile(GL_VERTEX_SHADER, vs, what, defines),
           f = compile(GL_FRAGMENT_SHADER, fs, what, defines);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks attached shaders for deletion, so they last as long as the program needs them.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error(std::string("[render] program ") + what + " failed: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Set by init and zeroed by the destructor. GPU records carry the number of the backend they were
// made under, and it is compared with this before their names are used.
unsigned gLiveContext = 0;  // the backend instance whose names are valid now

// Names from another backend instance may belong to a different context: left alone.
void releaseMesh(MeshGpu& g) {
    if (g.context != gLiveContext) {
        g = {};
        return;
    }
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g = {};
}
void releaseTexture(unsigned t, unsigned context) {
    if (context != gLiveContext) return;
    // GL ignores the name 0, so a texture that was not uploaded needs no test here.
    GLuint id = t;
    glDeleteTextures(1, &id);
}

// A dropped static mesh's arrays, read back from its buffers (the layout below).
bool restoreMesh(Mesh& m);
// Reads the top level back as tightly packed rows, one byte per pixel for R8 and four otherwise:
// 64x64 RGBA gives 16384 bytes. Fails when the texture has no GL name or belongs to another
// backend instance.
bool restoreTexture(Texture& t, std::vector<uint8_t>& out) {
    const TextureGpu& g = textureGpu(t);
    if (!g.handle || g.context != gLiveContext) return false;
    const bool r8 = t.format() == Texture::Format::R8;
    out.resize(size_t(t.width()) * t.height() * (r8 ? 1 : 4));
    glBindTexture(GL_TEXTURE_2D, g.handle);
    // With GL's default alignment of 4, a 5-pixel-wide R8 row would be written as 8 bytes and run
    // past the end of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, r8 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return glGetError() == GL_NO_ERROR;
}

// Records the Vertex attributes in the bound vertex array, taking the data from the bound
// GL_ARRAY_BUFFER, so both must be bound first. Colour bytes are normalised: 255 arrives in the
// shader as 1.0.
void setMainLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          (void*)offsetof(Vertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          (void*)offsetof(Vertex, color));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
}

// Rebuilds the separate arrays from the buffers uploadMesh filled. Colours come back in steps of
// 1/255, attributes that were missing come back as the defaults written at upload, and triangles
// skipped there stay gone.
bool restoreMesh(Mesh& m) {
    const MeshGpu& g = meshGpu(m);
    if (!g.vbo || g.context != gLiveContext) return false;
    const size_t n = m.vertexCount();
    std::vector<Vertex> verts(n);
    std::vector<uint32_t> idx(g.indexCount);
    // The copy target is used because binding an index buffer to GL_ELEMENT_ARRAY_BUFFER would
    // alter whichever vertex array is bound.
    glBindBuffer(GL_COPY_READ_BUFFER, g.vbo);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(n * sizeof(Vertex)), verts.data());
    glBindBuffer(GL_COPY_READ_BUFFER, g.ibo);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(idx.size() * 4), idx.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    // The mesh is touched only after both reads went through, so a failure leaves it as it was.
    if (glGetError() != GL_NO_ERROR) return false;
    m.positions.resize(n);
    m.normals.resize(n);
    m.colors.resize(n);
    m.uvs.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Vertex& v = verts[i];
        m.positions[i] = Vec3(v.pos[0], v.pos[1], v.pos[2]);
        m.normals[i] = Vec3(v.normal[0], v.normal[1], v.normal[2]);
        m.colors[i] = Color(v.color[0] / 255.0f, v.color[1] / 255.0f, v.color[2] / 255.0f,
                            v.color[3] / 255.0f);
        m.uvs[i] = Vec2(v.uv[0], v.uv[1]);
    }
    m.triangles = std::move(idx);
    return true;
}

// One linked main program with its uniform locations. A uniform the variant does not use has
// location -1, which glUniform calls ignore, so the same setting code serves lit, unlit, shadowed
// and skinned variants.
struct MainProgram {
    GLuint id = 0;
    GLint model, viewProj, normalMat, color, tex, fogMode, lightDir, lightColor, ambient, camPos,
        camFwd, fogTarget, fogRange, shadowMap, shadowMat, cascadeSplit, shadowDist, shadowStrength,
        normalBias, shadowTexel, bones = -1;
    // Needs a linked id. Locations may differ from program to program, so buildProgram runs this
    // after each successful link.
    void locate() {
        auto L = [&](const char* n) { return glGetUniformLocation(id, n); };
        model = L("uModel");
        viewProj = L("uViewProj");
        normalMat = L("uNormalMat");
        color = L("uColor");
        tex = L("uTex");
        fogMode = L("uFogMode");
        lightDir = L("uLightDir");
        lightColor = L("uLightColor");
        ambient = L("uAmbient");
        camPos = L("uCamPos");
        camFwd = L("uCamFwd");
        fogTarget = L("uFogTarget");
        fogRange = L("uFogRange");
        shadowMap = L("uShadowMap");
        shadowMat = L("uShadowMat");
        cascadeSplit = L("uCascadeSplit");
        shadowDist = L("uShadowDist");
        shadowStrength = L("uShadowStrength");
        normalBias = L("uNormalBias");
        shadowTexel = L("uShadowTexel");
        bones = L("uBones");
    }
};

// Draws frames in two steps that must run in this order: renderScene draws the 3D view and decides
// how much of the picture can be kept, then renderOverlay draws the queued quads by that decision,
// held in mUiLayer, mUiPartial and mUiRegions. Programs, meshes and textures are made on first use
// and remembered with a version and a context number. mCur and mBoundMaterial mirror GL state to
// save repeated calls, so code that changes program, blending or culling on its own must reset
// them.
class GlBackend : public Backend {
  public:
    // Needs a current GL context. Builds the fixed programs, the helper textures and meshes and
    // the streaming buffers, and installs the release and restore hooks last, once the steps that
    // can fail are past.
    bool init() {
        static unsigned instances = 0;
        // Counting starts at 1, which leaves 0 to mean that no backend is live.
        mContext = ++instances;
        gLiveContext = mContext;
        // epoxy reports the version as major times ten plus minor, so 3.3 is 33.
        if (epoxy_gl_version() < 33) {
            Log::warning("[render] OpenGL " + std::to_string(epoxy_gl_version()) +
                         " found, 3.3 needed");
            return false;
        }
        state().device = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        // Main programs are built when a frame first holds a material that
        // needs one (warmPrograms): a scene uses a few of the twenty-four, and each
        // program the software rasteriser builds keeps megabytes of driver
        // memory. The unlit one (sky, glows, particles) is always needed.
        if (!buildProgram(kUnlit) || !buildProgram(kUnlit + 1)) return false;
        mDepth = link(shaders::kDepthVs, shaders::kDepthFs, "depth");
        mUi = link(shaders::kUiVs, shaders::kUiFs, "ui");
        mUiFlat = link(shaders::kUiVs, shaders::kUiFlatFs, "ui flat");
        mSkinDepth = link(shaders::kSkinnedDepthVs, shaders::kDepthFs, "skinned depth");
        if (!mDepth || !mUi || !mUiFlat || !mSkinDepth) return false;
        mUiFlatScreen = glGetUniformLocation(mUiFlat, "uScreen");
        mSkinDepthModel = glGetUniformLocation(mSkinDepth, "uModel");
        mSkinDepthViewProj = glGetUniformLocation(mSkinDepth, "uViewProj");
        mSkinDepthBones = glGetUniformLocation(mSkinDepth, "uBones");
        mDepthModel = glGetUniformLocation(mDepth, "uModel");
        mDepthViewProj = glGetUniformLocation(mDepth, "uViewProj");
        mUiScreen = glGetUniformLocation(mUi, "uScreen");
        mUiGlyph = glGetUniformLocation(mUi, "uGlyph");
        glUseProgram(mUi);
        // A sampler's unit is stored in the program, so setting it once is enough; drawOverlay
        // binds its textures to unit 0.
        glUniform1i(glGetUniformLocation(mUi, "uTex"), 0);
        glUseProgram(0);

        uint8_t white[4] = {255, 255, 255, 255};
        mWhite = Texture::fromPixels(1, 1, white);
        // Soft round sprite for particles and lamp glows.
        const int gs = 64;
        std::vector<uint8_t> glow(gs * gs * 4);
        for (int y = 0; y < gs; ++y)
            for (int x = 0; x < gs; ++x) {
                // Pixel centres mapped to -1..1: column 0 of 64 lands at about -0.98.
                float dx = (x + 0.5f) / gs * 2 - 1, dy = (y + 0.5f) / gs * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                // Smoothstep, so the glow has neither a hard centre nor a visible rim: at radius
                // 0.75, a is 0.25 and becomes about 0.16. The corners lie beyond radius 1 and stay
                // 0, which hides the square.
                a = a * a * (3 - 2 * a);
                uint8_t* p = &glow[(y * gs + x) * 4];
                // White, so the vertex colour alone tints the sprite and the alpha shapes it.
                p[0] = p[1] = p[2] = 255;
                p[3] = toByte(a);
            }
        mGlow = Texture::fromPixels(gs, gs, glow.data());
        MeshBuilder b;
        // Unit radius: drawSky scales it to the view and reads a vertex's y as its height from -1
        // to 1.
        b.addSphere(Vec3(0.0f), 1.0f, 24, 12);
        mSkyMesh = b.build();
        // drawSky rewrites the colours in the CPU arrays, so they must not be dropped after the
        // upload as those of a static mesh are.
        mSkyMesh->setDynamic(true);

        glGenVertexArrays(1, &mStreamVao);
        glGenBuffers(1, &mStreamVbo);
        // The vertex array remembers buffer and layout, so drawStream only has to refill the
        // buffer.
        glBindVertexArray(mStreamVao);
        glBindBuffer(GL_ARRAY_BUFFER, mStreamVbo);
        setMainLayout();
        glGenVertexArrays(1, &mUiVao);
        glGenBuffers(1, &mUiVbo);
        glBindVertexArray(mUiVao);
        glBindBuffer(GL_ARRAY_BUFFER, mUiVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              (void*)offsetof(UiVertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              (void*)offsetof(UiVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                              (void*)offsetof(UiVertex, color));
        glBindVertexArray(0);
        // Lets code outside the backend free GL names and fetch dropped data back without knowing
        // GL; the destructor takes the hooks away again.
        releaseMeshGpu = &releaseMesh;
        releaseTextureGpu = &releaseTexture;
        restoreMeshCpu = &restoreMesh;
        restoreTexturePixels = &restoreTexture;
        Log::info("[render] OpenGL renderer: " + state().device);
        return true;
    }

    ~GlBackend() override {
        // Whatever only this context holds goes back to memory: a later
        // backend uploads it again.
        for (Mesh* m : liveMeshes())
            if (m->cpuCopyDropped() && meshGpu(*m).context == mContext) m->ensureCpuCopy();
        for (Texture* t : liveTextures())
            if (t->pixelsDropped() && textureGpu(*t).context == mContext) t->ensurePixels();
        // Let go while the hooks and gLiveContext are still set, so releaseTexture and releaseMesh
        // can still match them to this context.
        mWhite.reset();
        mGlow.reset();
        mSkyMesh.reset();
        if (mShadowTex) glDeleteTextures(1, &mShadowTex);
        if (mShadowFbo) glDeleteFramebuffers(1, &mShadowFbo);
        glDeleteBuffers(1, &mStreamVbo);
        glDeleteVertexArrays(1, &mStreamVao);
        glDeleteBuffers(1, &mUiVbo);
        glDeleteVertexArrays(1, &mUiVao);
        // Slots that were not built hold 0, which glDeleteProgram ignores.
        for (auto& p : mProgs) glDeleteProgram(p.id);
        glDeleteProgram(mDepth);
        glDeleteProgram(mSkinDepth);
        glDeleteProgram(mUi);
        mScaled.release();
        mViewCache.release();
        releaseFinal();
        glDeleteProgram(mUiFlat);
        // Meshes and textures that outlive the backend keep stale names; they
        // are dropped with the context.
        releaseMeshGpu = nullptr;
        releaseTextureGpu = nullptr;
        restoreMeshCpu = nullptr;
        restoreTexturePixels = nullptr;
        gLiveContext = 0;
    }

    // Draws the 3D part by one of several routes. Without a camera it only clears. With view
    // caching off it draws everything. When building, it draws and saves the still part, then
    // draws the dirty rectangle over it; when reusing, it restores that picture first. If the
    // overlay barely changed too, it starts from the last finished frame and redraws just the
    // changed rectangles.
    void renderScene(const SceneList& s) override {
        const FrameView& v = s.view;
        mStats = &state().stats;
        const int screenW = state().screenW, screenH = state().screenH;
        // Reset before the early return below, so that a frame without a camera gets a plain,
        // complete overlay.
        mUiLayer = mUiPartial = false;
        mUiRegions.clear();
        // glClear obeys the depth mask, the colour mask and the scissor, so all three are opened
        // before clearing.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        const Color clear = v.hasCamera ? v.clear : Color::black();
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        if (!v.hasCamera) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return;
        }

        const RenderSettings& rs = RenderSettings::get();
        // Stays None without a light; renderShadows and the shadow uniforms read the light without
        // testing it.
        ShadowType shadowType = s.light ? s.light->shadows : ShadowType::None;
        if (rs.shadowQuality == ShadowQuality::Disable) shadowType = ShadowType::None;
        if (rs.shadowQuality == ShadowQuality::HardOnly && shadowType == ShadowType::Soft)
            shadowType = ShadowType::Hard;
        if (!(state().passes & Renderer::PassShadows)) shadowType = ShadowType::None;

        PixelRect dirty;
        // dirty receives the rectangle that has to be drawn afresh over the kept picture; it may
        // be empty.
        const auto mode = mViewCache.plan(s, shadowType != ShadowType::None, dirty);
        if (mode != StaticViewCache::Mode::Off) {
            state().stats.viewReused = mode == StaticViewCache::Mode::Reuse ? 1 : 0;
            state().stats.viewRedrawnPixels = int(dirty.area());
        }
        // A kept view at screen size: the finished frame (scene and UI) is kept
        // too, and when the UI barely changed only the moving rectangle and the
        // changed UI rectangles are drawn again.
        mUiLayer = mode != StaticViewCache::Mode::Off && v.width == screenW &&
                   v.height == screenH && (state().passes & Renderer::PassOverlay);
        // Frees the kept frame when it cannot be used, for instance when the view is smaller than
        // the screen. This also forgets the recorded quads, so a later frame is not compared with
        // them.
        if (!mUiLayer) releaseFinal();
        // uiChanges comes last because it walks the whole queue and fills mUiRegions. If it
        // returns false, mUiPartial stays false and drawOverlay ignores those rectangles.
        if (mUiLayer && mode == StaticViewCache::Mode::Reuse && mFinalValid &&
            uiChanges(screenW, screenH)) {
            mUiPartial = true;
            // Starts from the whole last frame, overlay included; the loop below then overwrites
            // only what changed.
            blitRect(mFinalFbo, 0, {0, 0, screenW, screenH});
            // The moving rectangle joins the changed ones (merged where they
            // overlap, so no UI pixel is blended twice); the one that holds it
            // is drawn as a scene, the others are the still picture.
            addMerged(mUiRegions, dirty);
            for (const PixelRect& r : mUiRegions) {
                // addMerged left disjoint rectangles with dirty wholly inside one of them, so at
                // most one passes this test. With an empty dirty rectangle none does.
                const bool moving = !dirty.empty() && r.x0 <= dirty.x0 && r.y0 <= dirty.y0 &&
                                    r.x1 >= dirty.x1 && r.y1 >= dirty.y1;
                if (moving)
                    drawPasses(s, shadowType, &r, true, false);
                else
                    mViewCache.restore(0, r);
            }
            return;
        }
        // Puts the still picture into the scene target; the dirty rectangle is drawn over it
        // further down.
        if (mode == StaticViewCache::Mode::Reuse)
            mViewCache.restore(mScaled.framebuffer(), v.width, v.height);
        if (mode == StaticViewCache::Mode::Build) {
            // Blended things are left out so that the saved picture holds solid geometry and sky
            // only. They come back when the dirty rectangle is drawn from the full list.
            drawPasses(mViewCache.stillPart(), shadowType, nullptr, false, true);
            mViewCache.save(mScaled.framebuffer(), v.width, v.height);
        }
        if (mode == StaticViewCache::Mode::Off)
            drawPasses(s, shadowType, nullptr, true, true);
        else if (!dirty.empty())
            drawPasses(s, shadowType, &dirty, true, false);
        mScaled.present(screenW, screenH);
    }

    /// Shadow map, then the scene into the bound scene target; only inside
    /// `clip` when given (cleared first), the whole target cleared first when
    /// `clearAll`, without blended things when `blended` is false.
    void drawPasses(const SceneList& s, ShadowType shadowType, const PixelRect* clip, bool blended,
                    bool clearAll) {
        const FrameView& v = s.view;
        const int screenW = state().screenW, screenH = state().screenH;
        const unsigned passes = state().passes;
        // Comes before the target is bound, because it leaves its own framebuffer and viewport
        // set. It also computes the cascade count, matrices and distances that the program choice
        // and the uniforms read.
        if (shadowType != ShadowType::None) renderShadows(s, shadowType);
        // The shadow pass and the overlay call glUseProgram directly, so the remembered program
        // may not be the bound one. -1 makes useVariant bind again.
        mCur = -1;

        // The scene's clear after the shadow map: a software rasteriser runs every
        // switch of framebuffer as a pass of its own, and a clear alone is a wasted one.
        mScaled.bind(v.width, v.height, screenW, screenH);
        glViewport(0, 0, v.width, v.height);
        glClearColor(v.clear.r, v.clear.g, v.clear.b, 1.0f);
        if (clip) {
            // Stays on until the end of the passes: it confines the draws as well as the clear, so
            // pixels outside the rectangle keep what they hold.
            glEnable(GL_SCISSOR_TEST);
            glScissor(clip->x0, clip->y0, clip->x1 - clip->x0, clip->y1 - clip->y0);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (clearAll) {
            glDepthMask(GL_TRUE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        // Set before warmPrograms and setFrameUniforms, since variantFor chooses by it.
        mShadowType = shadowType;
        warmPrograms(s);
        setFrameUniforms(s, shadowType);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mShadowTex);
        // Back to unit 0: a texture upload binds to the active unit and would otherwise replace
        // the shadow map on unit 1.
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_DEPTH_TEST);
        // Equal depths must pass: the sky is drawn at exactly 1.0, the value the depth buffer was
        // cleared to.
        glDepthFunc(GL_LEQUAL);

        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        // A material may have been edited since its values were last sent, and its address would
        // not show that.
        mBoundMaterial = nullptr;
        if (passes & Renderer::PassOpaque) {
            for (const DrawItem& d : s.opaque) drawItem(d);
            for (const SkinnedDrawItem& d : s.skinned) drawSkinned(d);
        }
        // The sky after opaque geometry, pinned to the far plane: only uncovered
        // pixels get shaded (software rasterisers test depth before shading).
        if (passes & Renderer::PassSky) drawSky(v);
        // From here things are still hidden by solid geometry but write no depth, so one
        // transparent surface does not cut out another behind it.
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        if (blended && (passes & Renderer::PassTransparent)) {
            for (const DrawItem& d : s.blended) drawItem(d);
            drawParticles(v);
            drawFlares(v);
        }
        if (blended) drawDebugLines(v);
        // With the mask left off, later depth clears would have no effect.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

    // Draws the queue after the scene. On frames whose picture may be kept, it goes through
    // drawing and keepFinal even with an empty queue, so that an overlay that has just vanished is
    // recorded too.
    void renderOverlay() override {
        auto& q = quads2d();
        state().stats.quads2d = static_cast<int>(q.size());
        const int sw = state().screenW, sh = state().screenH;
        if (mUiLayer) {
            // Holds pointers into the queue, so nothing may be queued until drawOverlay has
            // returned.
            mUiVisible.clear();
            for (const Quad2D& e : q)
                if (toByte(e.c.a) > 0) mUiVisible.push_back(&e);
            drawOverlay(sw, sh);
            keepFinal(sw, sh);
            return;
        }
        // No finished frame is kept on this route, so there is nothing for a later comparison to
        // match.
        mUiDrawn.clear();
        if (q.empty() || !(state().passes & Renderer::PassOverlay)) return;
        mUiVisible.clear();
        for (const Quad2D& e : q)
            if (toByte(e.c.a) > 0) mUiVisible.push_back(&e);
        drawOverlay(sw, sh);
    }

    /// Draws mUiVisible: everywhere, or inside mUiRegions only on a partial frame.
    void drawOverlay(int sw, int sh) {
        // Nothing changed, and the frame copied in by renderScene already shows the overlay.
        if (mUiPartial && mUiRegions.empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, sw, sh);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Uniforms belong to a program, so both get the screen size now and the loop can switch
        // between them freely.
        glUseProgram(mUiFlat);
        glUniform2f(mUiFlatScreen, float(sw), float(sh));
        glUseProgram(mUi);
        glUniform2f(mUiScreen, float(sw), float(sh));
        GLuint program = mUi;
        bool blending = true;
        glBindVertexArray(mUiVao);
        glBindBuffer(GL_ARRAY_BUFFER, mUiVbo);
        mUiVerts.clear();
        // Quads whose colour rounds to alpha 0 change no pixel, but a software
        // rasteriser still blends every one of them (a faded-out full-screen
        // panel costs milliseconds): mUiVisible leaves them out.
        for (const Quad2D* e : mUiVisible) appendQuad(*e);
        if (mUiVisible.empty()) {
            glDisable(GL_BLEND);
            glBindVertexArray(0);
            return;
        }
        glBufferData(GL_ARRAY_BUFFER, mUiVerts.size() * sizeof(UiVertex), mUiVerts.data(),
                     GL_STREAM_DRAW);
        // Batches of the same texture, mode and clip.
        const size_t count = mUiVisible.size();
        size_t start = 0;
        // Only neighbours in the queue are joined, because later quads must cover earlier ones.
        // Textures A, A, B, A give three batches, not two.
        while (start < count) {
            const Quad2D& f = *mUiVisible[start];
            size_t end = start + 1;
            while (end < count && mUiVisible[end]->tex == f.tex &&
                   mUiVisible[end]->glyph == f.glyph && mUiVisible[end]->clip == f.clip)
                ++end;
            // Plain colour quads skip the texture, and opaque ones the blend
            // (a software rasteriser reads and mixes every pixel it blends).
            const GLuint want = f.tex ? mUi : mUiFlat;
            if (want != program) glUseProgram(program = want);
            // One translucent quad makes its whole batch blend. Textured batches blend regardless,
            // as the texture may carry alpha.
            bool opaque = !f.tex;
            for (size_t k = start; k < end && opaque; ++k)
                opaque = toByte(mUiVisible[k]->c.a) == 255;
            // True exactly when the current state is the wrong one, so GL is called only on a
            // change.
            if (opaque == blending) {
                blending = !opaque;
                if (blending)
                    glEnable(GL_BLEND);
                else
                    glDisable(GL_BLEND);
            }
            if (f.tex) {
                bindTexture(f.tex, 0);
                glUniform1i(mUiGlyph, f.glyph ? 1 : 0);
            }
            PixelRect clip{0, 0, sw, sh};
            // A clip width of zero or less means no clip. Otherwise x 10.5 with width 20.2 becomes
            // pixels 10 to 31, and a negative height counts as zero.
            if (f.clip.w > 0.0f)
                clip = {int(std::floor(f.clip.x)), int(std::floor(f.clip.y)),
                        int(std::floor(f.clip.x)) + int(std::ceil(f.clip.w)),
                        int(std::floor(f.clip.y)) + int(std::ceil(std::max(f.clip.h, 0.0f)))};
            // GL has one scissor box here, so on a partial frame the batch is drawn once per
            // region. The regions are disjoint, so no pixel is blended twice.
            const size_t regions = mUiPartial ? mUiRegions.size() : 1;
            for (size_t k = 0; k < regions; ++k) {
                PixelRect c = clip;
                if (mUiPartial) {
                    const PixelRect& g = mUiRegions[k];
                    c = {std::max(c.x0, g.x0), std::max(c.y0, g.y0), std::min(c.x1, g.x1),
                         std::min(c.y1, g.y1)};
                    // The batch's clip does not reach into this region, so the draw is saved.
                    if (c.empty()) continue;
                }
                if (mUiPartial || f.clip.w > 0.0f) {
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(c.x0, c.y0, std::max(c.x1 - c.x0, 0), std::max(c.y1 - c.y0, 0));
                } else {
                    glDisable(GL_SCISSOR_TEST);
                }
                // Quad k owns vertices 6k to 6k + 5: a batch with start 3 and end 5 draws 12
                // vertices from number 18.
                glDrawArrays(GL_TRIANGLES, GLint(start * 6), GLsizei((end - start) * 6));
                ++state().stats.drawCalls;
                ++state().stats.uiDrawCalls;
                // Adds up the area, not the quad count, since pixels are what costs time; a quad
                // counts once per region it is drawn in.
                for (size_t j = start; j < end; ++j)
                    (blending ? state().stats.uiBlendedPixels : state().stats.uiOpaquePixels) +=
                        coveredArea(*mUiVisible[j], c);
            }
            start = end;
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }

    // Copies the default framebuffer as tightly packed RGBA, bottom row first as GL stores it.
    // Returns false if GL reports an error.
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
        w = state().screenW;
        h = state().screenH;
        rgba.resize(size_t(w) * h * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return glGetError() == GL_NO_ERROR;
    }

    // Waits until GL has carried out everything issued so far.
    void finish() override { glFinish(); }

  private:
    // ---- resources ----
    void bindTexture(const Texture* t, int unit) {
        // A null texture reads as white, which leaves the tint unchanged.
        if (!t) t = mWhite.get();
        if (textureGpu(*t).context != mContext) {
            textureGpu(*t).handle = 0;  // made by an earlier backend: its names may be gone
            textureGpu(*t).context = mContext;
        }
        // Uploads on first use and again when the version has moved on. Later binds of an
        // unchanged texture cost two GL calls.
        if (!textureGpu(*t).handle || textureGpu(*t).version != t->version()) upload(*t);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textureGpu(*t).handle);
    }

    // Sends the pixels to GL, making the name on first use and keeping it afterwards. It binds to
    // whichever unit is active. Takes a const texture, yet updates its GPU record and may drop its
    // CPU pixels.
    void upload(const Texture& t) {
        if (!textureGpu(t).handle) {
            GLuint id = 0;
            glGenTextures(1, &id);
            textureGpu(t).handle = id;
        }
        glBindTexture(GL_TEXTURE_2D, textureGpu(t).handle);
        // Rows are tightly packed; with the default alignment of 4, an R8 texture whose width is
        // not a multiple of four would be read skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const bool r8 = t.format() == Texture::Format::R8;
        glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, t.width(), t.height(), 0,
                     r8 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
        // Mipmaps are made just for smooth, repeating textures. The filter below must follow the
        // same flag: a mipmap filter on a texture without its levels makes it incomplete, and it
        // would not sample properly.
        const bool mips = t.smooth() && t.repeat();
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mips ? GL_LINEAR_MIPMAP_LINEAR : (t.smooth() ? GL_LINEAR : GL_NEAREST));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.smooth() ? GL_LINEAR : GL_NEAREST);
        GLint wrap = t.repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        textureGpu(t).version = t.version();
        dropTexturePixels(const_cast<Texture&>(t));  // the GL copy is the one kept
    }

    // Packs the mesh's separate arrays into Vertex records and uploads them with the indices. On
    // return the mesh's vertex array is bound, with its index buffer attached, ready for
    // glDrawElements. Runs from bindMesh when the version differs or no buffers exist yet.
    void uploadMesh(Mesh& m) {
        MeshGpu& g = meshGpu(m);
        const size_t n = m.positions.size();
        mScratch.resize(n);
        for (size_t i = 0; i < n; ++i) {
            Vertex& v = mScratch[i];
            std::memcpy(v.pos, &m.positions[i], sizeof v.pos);
            // Attribute arrays may be shorter than positions: missing normals point up, missing
            // colours are white and missing uvs are zero.
            Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
            std::memcpy(v.normal, &nn, sizeof v.normal);
            Color c = i < m.colors.size() ? m.colors[i] : Color::white();
            v.color[0] = toByte(c.r);
            v.color[1] = toByte(c.g);
            v.color[2] = toByte(c.b);
            v.color[3] = toByte(c.a);
            Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0.0f);
            v.uv[0] = uv.x;
            v.uv[1] = uv.y;
        }
        // Indices past the vertex count would read outside the buffer: drop such triangles.
        const std::vector<uint32_t>* idx = &m.triangles;
        bool bad = false;
        // Checks first, so a sound mesh is uploaded straight from its own index array without a
        // copy.
        for (uint32_t t : m.triangles)
            if (t >= n) {
                bad = true;
                break;
            }
        if (bad) {
            mIndexScratch.clear();
            // Keeps whole triangles only. With four vertices, indices 0 1 2 2 3 4 keep the first
            // triangle and lose the second, since 4 is out of range.
            for (size_t i = 0; i + 2 < m.triangles.size(); i += 3)
                if (m.triangles[i] < n && m.triangles[i + 1] < n && m.triangles[i + 2] < n)
                    mIndexScratch.insert(mIndexScratch.end(),
                                         {m.triangles[i], m.triangles[i + 1], m.triangles[i + 2]});
            idx = &mIndexScratch;
            Log::warning("[render] mesh '" + m.path() +
                         "' has triangle indices past its vertices; they are skipped");
        }
        // Cuts a trailing incomplete triangle: 7 indices become 6.
        const size_t ni = idx->size() - idx->size() % 3;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            setMainLayout();
            // This binding is stored in the vertex array bound above, so drawing needs only that
            // array.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        } else {
            glBindVertexArray(g.vao);
            // The vertex array does not store the GL_ARRAY_BUFFER binding, so it is bound again
            // before the upload; the index buffer comes along by itself.
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        }
        const GLenum usage = m.dynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        // A dynamic mesh reuses its storage while it fits: with room for 100 vertices, 80 are
        // written in place and 120 allocate anew. Static meshes get storage of exactly their size.
        if (n > g.vertexCapacity || !m.dynamic()) {
            glBufferData(GL_ARRAY_BUFFER, n * sizeof(Vertex), mScratch.data(), usage);
            g.vertexCapacity = n;
        } else if (n) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, n * sizeof(Vertex), mScratch.data());
        }
        if (ni > g.indexCapacity || !m.dynamic()) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, ni * 4, idx->data(), usage);
            g.indexCapacity = ni;
        } else if (ni) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ni * 4, idx->data());
        }
        // The count to draw, which may be less than the capacity or than the mesh's own index
        // list.
        g.indexCount = ni;
        g.version = m.version();
        dropMeshCpuCopy(m);  // static meshes: the GL copy is the one kept
    }

    // Leaves the mesh's vertex array bound, uploading first when needed, so callers can draw at
    // once and read indexCount from the record.
    void bindMesh(Mesh& m) {
        // Names from another backend mean nothing here, so the record starts empty and the mesh is
        // uploaded anew. The old backend's destructor has put dropped arrays back for this.
        if (meshGpu(m).context != mContext) {
            meshGpu(m) = {};
            meshGpu(m).context = mContext;
        }
        if (!meshGpu(m).vao || meshGpu(m).version != m.version())
            uploadMesh(m);
        else
            glBindVertexArray(meshGpu(m).vao);
    }

    // ---- shadows ----
    struct Cascade {
        Mat4 lightViewProj{1.0f};
        // World position after snapping to the texel grid; inCascade measures casters from it.
        Vec3 center{0.0f};
        // radius is half the side of the square covered. zNear and zFar are plain dot products
        // with the light direction, not distances from center.
        float radius = 1.0f, zNear = 0.0f, zFar = 1.0f;
    };

    // Makes or resizes the depth atlas, cascades side by side: two of 2048 make 4096x2048. Does
    // nothing when the size already fits.
    void ensureShadowMap(int size, int cascades) {
        const int w = size * cascades, h = size;
        if (mShadowTex && mShadowW == w && mShadowH == h) return;
        if (!mShadowTex) glGenTextures(1, &mShadowTex);
        glBindTexture(GL_TEXTURE_2D, mShadowTex);
        // 16 bits cover the light's 200-odd metres in steps of a few millimetres:
        // half the memory and bandwidth of 24.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, w, h, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling then returns the result of the depth comparison, and the linear filter smooths
        // that result instead of the depths.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!mShadowFbo) glGenFramebuffers(1, &mShadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, mShadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, mShadowTex, 0);
        // There is no colour attachment, so GL must be told not to draw to or read from one;
        // otherwise the framebuffer can count as incomplete.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::error("[render] shadow framebuffer incomplete");
        mShadowW = w;
        mShadowH = h;
        // Fresh storage holds undefined depths, and the small clears in renderShadows count on the
        // rest of the map being at the far depth.
        mShadowNeedsFullClear = true;
    }

    // Builds the light's orthographic matrix for the part of the view between distances n0 and n1.
    // It puts a sphere around the slice's eight corners, rounds its radius and snaps its centre to
    // texels. lr, lu and lf are the light's right, up and forward axes and must be orthonormal.
    Cascade fitCascade(const FrameView& v, float n0, float n1, const Vec3& lr, const Vec3& lu,
                       const Vec3& lf, int res) {
        // Half the view's height and width at distance 1: a 60 degree field of view gives ty about
        // 0.577.
        const float ty = std::tan(glm::radians(v.fovY) * 0.5f), tx = ty * v.aspect;
        // Bounding sphere of the frustum slice: stable size, so shadows do not swim as the camera
        // turns.
        Vec3 pts[8];
        int k = 0;
        for (float d : {n0, n1})
            for (int sx = -1; sx <= 1; sx += 2)
                for (int sy = -1; sy <= 1; sy += 2)
                    pts[k++] =
                        v.pos + v.forward * d + v.right * (sx * tx * d) + v.up * (sy * ty * d);
        Vec3 c(0.0f);
        for (auto& p : pts) c += p;
        c /= 8.0f;
        float r = 0.0f;
        for (auto& p : pts) r = std::max(r, glm::length(p - c));
        // Rounds up to quarter units, 10.1 to 10.25, so float noise in the corners does not change
        // the texel size from frame to frame.
        r = std::ceil(r * 4.0f) / 4.0f;
        // Snap the centre to whole texels in light space.
        const float texel = 2.0f * r / res;
        // A moving camera now shifts the map by whole texels, so shadow edges do not crawl.
        float cx = std::floor(glm::dot(c, lr) / texel) * texel,
              cy = std::floor(glm::dot(c, lu) / texel) * texel;
        float cz = glm::dot(c, lf);
        Cascade out;
        out.radius = r;
        out.zNear = cz - r - 150.0f;  // casters up to 150 m toward the light
        out.zFar = cz + r;
        Mat4 m(0.0f);
        // Rows: x = dot(p, lr) - cx, y = dot(p, lu) - cy, z = dot(p, lf); scaled to -1..1.
        const float sz = 2.0f / (out.zFar - out.zNear);
        // glm indexes column first, so m[i][0] fills the x row. A point at cx + r along lr gets x
        // = 1.
        for (int i = 0; i < 3; ++i) {
            m[i][0] = lr[i] / r;
            m[i][1] = lu[i] / r;
            m[i][2] = lf[i] * sz;
        }
        m[3][0] = -cx / r;
        m[3][1] = -cy / r;
        // With the scale above, zNear maps to -1 and zFar to +1.
        m[3][2] = -out.zNear * sz - 1.0f;
        m[3][3] = 1.0f;
        out.lightViewProj = m;
        // Back to world space from the snapped coordinates, so culling and matrix agree on the
        // same centre.
        out.center = lr * cx + lu * cy + lf * cz;
        return out;
    }

    // Draws the depth of the casters into the atlas, one cascade after the other, and stores the
    // matrices, distances and texel size that setProgramUniforms sends later. For each cascade it
    // fits the box, gathers the casters that reach into it, clears the texels they touch now or
    // touched before, and draws static casters, then skinned ones. Needs a light, and leaves the
    // shadow framebuffer bound.
    void renderShadows(const SceneList& s, ShadowType type) {
        (void)type;
        const RenderSettings& rs = RenderSettings::get();
        const FrameView& v = s.view;
        const int cascades = rs.shadowCascades == 2 ? 2 : 1;
        const int res = Light::shadowMapSize(s.light->shadowResolution);
        ensureShadowMap(res, cascades);
        const Vec3 lf = s.light->direction();
        // With a nearly vertical light, the up axis would be almost parallel to it and the cross
        // product close to zero, so the x axis is used instead.
        Vec3 hint = std::abs(lf.y) > 0.99f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 lr = glm::normalize(glm::cross(hint, lf));
        Vec3 lu = glm::cross(lf, lr);
        mShadowDist = std::min(rs.shadowDistance, v.farClip);
        // The first 30 percent gets its own cascade and thus finer texels: a distance of 60 splits
        // at 18. With one cascade the split lies at the end.
        mCascadeSplit = cascades == 2 ? mShadowDist * 0.3f : mShadowDist;
        float splits[3] = {v.nearClip, mCascadeSplit, mShadowDist};
        glBindFramebuffer(GL_FRAMEBUFFER, mShadowFbo);
        glDepthMask(GL_TRUE);
        // Clears new storage whole and forgets the old rectangles, since no earlier caster has
        // left depths in it.
        if (mShadowNeedsFullClear) {
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_DEPTH_BUFFER_BIT);
            mShadowNeedsFullClear = false;
            for (auto& r : mShadowRect) r = {0, 0, 0, 0};
        }
        glUseProgram(mDepth);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth a little away from the light, more on steep faces, so that lit
        // surfaces do not shadow themselves.
        glPolygonOffset(1.5f, 3.0f);
        for (int c = 0; c < cascades; ++c) {
            float n0 = cascades == 2 ? splits[c] : v.nearClip,
                  n1 = cascades == 2 ? splits[c + 1] : mShadowDist;
            Cascade cs = fitCascade(v, n0, n1, lr, lu, lf, res);
            // The second cascade starts at x = res, the right half of the atlas.
            glViewport(c * res, 0, res, res);
            glUniformMatrix4fv(mDepthViewProj, 1, GL_FALSE, &cs.lightViewProj[0][0]);
            // Only the texels under this frame's casters and last frame's need
            // clearing: the rest of the map stays at the far depth (a 2048
            // map is 8 MB to clear every frame, whatever the picture size).
            mCasterScratch.clear();
            // Inside out, so the first caster sets all four bounds.
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            LightBox box;
            auto grow = [&] {
                x0 = std::min(x0, box.px - box.ex);
                x1 = std::max(x1, box.px + box.ex);
                y0 = std::min(y0, box.py - box.ey);
                y1 = std::max(y1, box.py + box.ey);
            };
            for (const DrawItem& d : s.casters) {
                // Fills box as it tests, and grow then widens the bounds by it.
                if (!inCascade(d.renderer->worldBounds(), cs, lr, lu, lf, box)) continue;
                mCasterScratch.push_back(&d);
                grow();
            }
            // Skinned casters are drawn after the static ones: their texels are cleared too.
            bool anySkinned = false;
            for (const SkinnedDrawItem& d : s.skinnedCasters)
                if (inCascade(d.renderer->worldBounds(), cs, lr, lu, lf, box)) {
                    anySkinned = true;
                    grow();
                }
            // Light-space extents to texels of this cascade, two texels of margin.
            auto texel = [&](float v, bool up) {
                // Offset from the cascade's centre to texels: 10 at radius 20 and 2048 texels
                // gives 1536, or 1534 as a lower and 1538 as an upper bound with the margin.
                float t = (v / cs.radius * 0.5f + 0.5f) * float(res);
                return std::clamp(int(up ? std::ceil(t) + 2.0f : std::floor(t) - 2.0f), 0, res);
            };
            ShadowRect now{0, 0, 0, 0};
            if (!mCasterScratch.empty() || anySkinned)
                now = {texel(x0, false), texel(y0, false), texel(x1, true), texel(y1, true)};
            ShadowRect& before = mShadowRect[c];
            ShadowRect clear = now;
            // Joins the texels drawn last time with the present ones, as old depths there would
            // leave a ghost shadow: 100 to 200 and 150 to 260 clear 100 to 260.
            if (before.x1 > before.x0 && before.y1 > before.y0) {
                if (clear.x1 > clear.x0 && clear.y1 > clear.y0) {
                    clear = {std::min(clear.x0, before.x0), std::min(clear.y0, before.y0),
                             std::max(clear.x1, before.x1), std::max(clear.y1, before.y1)};
                } else {
                    clear = before;
                }
            }
            if (clear.x1 > clear.x0 && clear.y1 > clear.y0) {
                // glClear ignores the viewport, so the scissor, shifted by c * res, keeps the
                // clear out of the other cascade. It stays on for the draws that follow.
                glEnable(GL_SCISSOR_TEST);
                glScissor(c * res + clear.x0, clear.y0, clear.x1 - clear.x0, clear.y1 - clear.y0);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            // Remembers what is drawn now, not the larger area cleared, so the rectangle does not
            // keep growing.
            before = now;
            for (const DrawItem* dp : mCasterScratch) {
                const DrawItem& d = *dp;
                // A closed solid's faces turned from the light lie behind its lit ones:
                // leaving them out changes no depth and halves its triangles here.
                const bool cull = d.mesh->closed() && !d.material->doubleSided;
                if (cull) {
                    glEnable(GL_CULL_FACE);
                    // A mirrored model has a negative determinant and reversed winding; without
                    // the switch the lit faces would be culled.
                    glFrontFace(glm::determinant(Mat3(d.model)) < 0.0f ? GL_CW : GL_CCW);
                } else {
                    glDisable(GL_CULL_FACE);
                }
                glUniformMatrix4fv(mDepthModel, 1, GL_FALSE, &d.model[0][0]);
                bindMesh(*d.mesh);
                glDrawElements(GL_TRIANGLES, GLsizei(meshGpu(*d.mesh).indexCount), GL_UNSIGNED_INT,
                               nullptr);
                ++mStats->drawCalls;
                ++mStats->shadowCasters;
            }
            glDisable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            // Texture matrix: NDC to the cascade's half of the atlas, depth to 0..1.
            Mat4 bias(1.0f);
            // With two cascades the centres lie at x 0.25 and 0.75 and the scale is 0.25, so -1..1
            // lands in 0..0.5 or 0.5..1.
            bias = glm::translate(bias, Vec3((0.5f + c) / cascades, 0.5f, 0.5f));
            bias = glm::scale(bias, Vec3(0.5f / cascades, 0.5f, 0.5f));
            // Relies on the viewport, scissor, colour mask and depth offset set above.
            renderSkinnedCasters(s, cs, lr, lu, lf);
            mShadowMat[c] = bias * cs.lightViewProj;
            // With two cascades the value of the last one remains, and the normal bias is built
            // from it.
            mShadowTexelWorld = 2.0f * cs.radius / res;
        }
        glDisable(GL_SCISSOR_TEST);
        // The shader receives an array of two matrices, so the second is filled as well.
        if (cascades == 1) mShadowMat[1] = mShadowMat[0];
        // variantFor reads this to choose between the one- and two-cascade programs.
        mCascades = cascades;
        glDisable(GL_POLYGON_OFFSET_FILL);
        // With the colour mask left off, the scene after this would draw nothing visible.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    static constexpr int kUnlit = 10;  // see variantFor

    /// Builds the programs this frame's materials need, before anything is drawn.
    void warmPrograms(const SceneList& s) {
        auto want = [&](int v) {
            // A program that failed once is not compiled again each frame.
            if (!mProgs[v].id && !mTried[v]) buildProgram(v);
        };
        for (const auto* list : {&s.opaque, &s.blended, &s.casters})
            for (const DrawItem& d : *list)
                want(variantFor(d.material, d.renderer->receiveShadows));
        for (const auto* list : {&s.skinned, &s.skinnedCasters})
            for (const SkinnedDrawItem& d : *list)
                want(variantFor(d.material, d.renderer->receiveShadows) + kVariants);
    }

    /// Compiles and links main program `i` (see variantFor); false (logged) on failure.
    bool buildProgram(int i) {
        // Shadowed variants come for two cascades and for one: one cascade needs
        // a single vec4 of shadow varyings, which halves their setup cost per triangle.
        static const char* const shading[6] = {
            "#define LIT\n#define SHADOW 2\n#define CASCADES 2\n",
            "#define LIT\n#define SHADOW 1\n#define CASCADES 2\n",
            "#define LIT\n#define SHADOW 2\n#define CASCADES 1\n",
            "#define LIT\n#define SHADOW 1\n#define CASCADES 1\n",
            "#define LIT\n#define SHADOW 0\n",
            "#define SHADOW 0\n"};
        // Programs kVariants.. are the same variants for skinned figures.
        const bool skinned = i >= kVariants;
        // The slot number encodes the features. 19 is skinned with v = 7: 7 / 2 picks entry 3,
        // hard shadows with one cascade, and the odd remainder adds the texture. variantFor has to
        // number in the same way.
        const int v = i % kVariants;
        // Even slots untextured, odd ones sample the material's texture.
        const std::string defines = std::string(shading[v / 2]) + (v % 2 ? "#define TEX\n" : "") +
                                    (skinned ? "#define SKINNED\n" : "");
        // Marked before linking, so a failure counts as tried too.
        mTried[i] = true;
        mProgs[i].id =
            link(shaders::kMainVs, shaders::kMainFs, skinned ? "skinned" : "main", defines.c_str());
        if (!mProgs[i].id) return false;
        mProgs[i].locate();
        // Unit 0 is the material's texture and unit 1 the shadow map, as drawPasses binds them.
        // The program stays in use without mCur knowing, so callers bind the one they want
        // afterwards.
        glUseProgram(mProgs[i].id);
        glUniform1i(mProgs[i].tex, 0);
        glUniform1i(mProgs[i].shadowMap, 1);
        return true;
    }

    // Sends camera, light, fog and shadow values to each program built so far, as uniforms are
    // stored per program. List and shadow type are remembered for programs that useVariant builds
    // during the frame; the pointer is borrowed from the caller.
    void setFrameUniforms(const SceneList& s, ShadowType type) {
        mFrameList = &s;
        mFrameShadow = type;
        for (int i = 0; i < kAllVariants; ++i) {
            if (!mProgs[i].id) continue;  // built later: it gets these when it is
            useVariant(i);
            setProgramUniforms(s, type);
        }
    }

    // Writes to the program at mCur, which must be bound already.
    void setProgramUniforms(const SceneList& s, ShadowType type) {
        const MainProgram& mMain = mProgs[mCur];
        const RenderSettings& rs = RenderSettings::get();
        const FrameView& v = s.view;
        glUniformMatrix4fv(mMain.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
        // Without a light its colour is black, so the direction is only a placeholder and the
        // ambient colour remains.
        Vec3 ld = s.light ? s.light->direction() : Vec3(0, -1, 0);
        Color lc = s.light ? s.light->color : Color::black();
        float li = s.light ? s.light->intensity : 0.0f;
        glUniform3f(mMain.lightDir, ld.x, ld.y, ld.z);
        glUniform3f(mMain.lightColor, lc.r * li, lc.g * li, lc.b * li);
        glUniform3f(mMain.ambient, rs.ambientColor.r, rs.ambientColor.g, rs.ambientColor.b);
        glUniform3f(mMain.camPos, v.pos.x, v.pos.y, v.pos.z);
        glUniform3f(mMain.camFwd, v.forward.x, v.forward.y, v.forward.z);
        glUniform2f(mMain.fogRange, rs.fogStart, rs.fogEnd);
        mFog = rs.fog;
        if (type != ShadowType::None) {
            // Both matrices go out at once; renderShadows repeats the first when there is a single
            // cascade.
            glUniformMatrix4fv(mMain.shadowMat, 2, GL_FALSE, &mShadowMat[0][0][0]);
            glUniform1f(mMain.cascadeSplit, mCascadeSplit);
            glUniform1f(mMain.shadowDist, mShadowDist);
            glUniform1f(mMain.shadowStrength, std::clamp(s.light->shadowStrength, 0.0f, 1.0f));
            // The offset along the normal grows with the texel size, as a coarser map needs more
            // of it to avoid self-shadowing.
            glUniform1f(mMain.normalBias, s.light->shadowBias + mShadowTexelWorld);
            // Three quarters of a texel in texture coordinates. The width is that of the whole
            // atlas, so with two cascades the x step is half the y step.
            glUniform2f(mMain.shadowTexel, 0.75f / mShadowW, 0.75f / mShadowH);
        }
    }

    // Binds main program v unless it is the current one. A slot that has not been tried is built
    // here and given the frame's values, which setFrameUniforms could not send earlier.
    void useVariant(int v) {
        if (v == mCur) return;
        mCur = v;
        // The colour and fog uniforms live in the program, so the new one has not received the
        // material's values yet.
        mBoundMaterial = nullptr;
        if (!mProgs[v].id && !mTried[v] && buildProgram(v) && mFrameList) {
            glUseProgram(mProgs[v].id);
            setProgramUniforms(*mFrameList, mFrameShadow);
            return;
        }
        glUseProgram(mProgs[v].id);
    }

    /// Program for a material: soft / hard / no shadows when lit, or unlit; with or without
    /// texture.
    int variantFor(const Material* m, bool receive) const {
        const bool lit =
            m->shader == Material::Shader::Lit || m->shader == Material::Shader::Transparent;
        const int tex = m->texture ? 1 : 0;
        // Additive materials end up here too, as only Lit and Transparent count as lit.
        if (!lit) return 10 + tex;
        if (!receive || mShadowType == ShadowType::None) return 8 + tex;
        // Slots come in pairs, untextured then textured: 0 soft and 2 hard with two cascades, 4
        // soft and 6 hard with one, 8 lit without shadows, 10 unlit. Hard, one cascade, textured
        // is 2 + 4 + 1 = 7.
        return (mShadowType == ShadowType::Hard ? 2 : 0) + (mCascades == 1 ? 4 : 0) + tex;
    }

    // Makes a material current: program, colour, fog, texture, blend function and culling. Code
    // that changes any of these elsewhere must set mBoundMaterial to null, or the early return
    // below will skip restoring them.
    void setMaterial(const Material* m, bool receive = false, bool skinned = false) {
        // Comes before the same-material test, because one material can need different programs
        // for objects that receive shadows and objects that do not. A switch clears
        // mBoundMaterial, so the values are then sent again.
        useVariant(variantFor(m, receive) + (skinned ? kVariants : 0));
        const MainProgram& mMain = mProgs[mCur];
        if (m == mBoundMaterial) return;
        mBoundMaterial = m;
        glUniform4f(mMain.color, m->color.r, m->color.g, m->color.b, m->color.a);
        // 0 is no fog, 1 fades towards the fog colour, 2 is for additive materials. Those get
        // black as their target, because adding the fog colour would brighten what lies behind.
        const int fogMode = !mFog ? 0 : m->shader == Material::Shader::Additive ? 2 : 1;
        glUniform1i(mMain.fogMode, fogMode);
        const Color fc = fogMode == 1 ? RenderSettings::get().fogColor : Color::black();
        glUniform3f(mMain.fogTarget, fc.r, fc.g, fc.b);
        if (m->texture) bindTexture(m->texture.get(), 0);
        // Set for opaque materials as well, where it has no effect while blending is disabled.
        if (m->shader == Material::Shader::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (m->doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
    }

    // Draws one static mesh. The material goes first, as it selects the program that the matrix
    // uniforms are written to.
    void drawItem(const DrawItem& d) {
        setMaterial(d.material, d.renderer->receiveShadows);
        const MainProgram& mMain = mProgs[mCur];
        glUniformMatrix4fv(mMain.model, 1, GL_FALSE, &d.model[0][0]);
        // Inverse transpose, so normals stay perpendicular under uneven scale: a scale of (2, 1,
        // 1) turns into (0.5, 1, 1) for them.
        Mat3 nm = glm::transpose(glm::inverse(Mat3(d.model)));
        glUniformMatrix3fv(mMain.normalMat, 1, GL_FALSE, &nm[0][0]);
        // Mirrored placements flip the winding.
        glFrontFace(glm::determinant(Mat3(d.model)) < 0.0f ? GL_CW : GL_CCW);
        bindMesh(*d.mesh);
        glDrawElements(GL_TRIANGLES, GLsizei(meshGpu(*d.mesh).indexCount), GL_UNSIGNED_INT,
                       nullptr);
        // Back to the default that sprites, streams and the sky count on.
        glFrontFace(GL_CCW);
        ++mStats->drawCalls;
        mStats->triangles += int(meshGpu(*d.mesh).indexCount / 3);
    }

    // Draws the main sky dome, if there is one, as a vertex-coloured sphere around the camera.
    // Expects depth testing with less-or-equal, and leaves depth writes on and the depth range at
    // its default.
    void drawSky(const FrameView& v) {
        SkyDome* sky = SkyDome::main();
        if (!sky) return;
        // Recolour the unit sphere by height when the colours change.
        Mesh& m = *mSkyMesh;
        if (!(mSkyColors[0] == sky->topColor && mSkyColors[1] == sky->horizonColor &&
              mSkyColors[2] == sky->bottomColor)) {
            mSkyColors[0] = sky->topColor;
            mSkyColors[1] = sky->horizonColor;
            mSkyColors[2] = sky->bottomColor;
            for (size_t i = 0; i < m.positions.size(); ++i) {
                float y = m.positions[i].y;
                // The power makes the colour climb fast just above the horizon: at height 0.25 it
                // is about 0.44 of the way to the top colour. Below, the bottom colour is reached
                // in full at -0.25.
                m.colors[i] =
                    y >= 0 ? lerp(sky->horizonColor, sky->topColor, std::pow(y, 0.6f))
                           : lerp(sky->horizonColor, sky->bottomColor, std::min(-y * 4.0f, 1.0f));
            }
            // Moves the version on, so the bindMesh call below uploads the new colours.
            m.markChanged();
        }
        static const Material unlit = [] {
            Material mm;
            mm.shader = Material::Shader::Unlit;
            // The camera is inside the sphere and sees the back of its faces.
            mm.doubleSided = true;
            return mm;
        }();
        // Turns fog off just while setMaterial reads the flag, so the sky keeps its own colours.
        // The material is forgotten before and after, so neither the old nor this fog mode carries
        // over.
        const bool fog = mFog;
        mFog = false;
        mBoundMaterial = nullptr;
        setMaterial(&unlit);
        const MainProgram& mMain = mProgs[mCur];
        mFog = fog;
        // Half the far distance keeps the sphere inside the view volume; the depth range below
        // decides its depth, not this radius.
        float r = v.farClip * 0.5f;
        Mat4 model = trs(v.pos, identityQuat(), Vec3(r));
        glUniformMatrix4fv(mMain.model, 1, GL_FALSE, &model[0][0]);
        Mat3 nm(1.0f);
        glUniformMatrix3fv(mMain.normalMat, 1, GL_FALSE, &nm[0][0]);
        glDepthMask(GL_FALSE);
        // Gives the sky the depth 1.0 throughout, so it passes only where the depth buffer is
        // still at its cleared value.
        glDepthRange(1.0, 1.0);
        bindMesh(m);
        glDrawElements(GL_TRIANGLES, GLsizei(meshGpu(m).indexCount), GL_UNSIGNED_INT, nullptr);
        ++mStats->drawCalls;
        glDepthRange(0.0, 1.0);
        glDepthMask(GL_TRUE);
        mBoundMaterial = nullptr;
    }

    // Adds a square of side `size` centred on c in the plane of right and up. With the camera's
    // axes it faces the viewer.
    void pushSprite(const Vec3& c, float size, const Color& col, const Vec3& right,
                    const Vec3& up) {
        Vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        const Vec3 p[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
        pushQuad(p, col);
    }

    // Two triangles of one colour over the corners p[0..3], uv (0,0) (1,0) (1,1) (0,1).
    void pushQuad(const Vec3 (&p)[4], const Color& col) {
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        Vertex v{};
        v.normal[1] = 1.0f;
        v.color[0] = toByte(col.r);
        v.color[1] = toByte(col.g);
        v.color[2] = toByte(col.b);
        v.color[3] = toByte(col.a);
        for (int i : order) {
            std::memcpy(v.pos, &p[i], sizeof v.pos);
            v.uv[0] = uv[i][0];
            v.uv[1] = uv[i][1];
            mStream.push_back(v);
        }
    }

    // A sprite drawn from c - trail to c, `size` wide, facing the camera: a streak
    // along the motion (falls back to a round sprite when the motion points at the eye).
    void pushStreak(const Vec3& c, const Vec3& trail, float size, const Color& col,
                    const FrameView& v) {
        // Removes the part of the trail along the view direction, leaving what shows as length on
        // the screen.
        const Vec3 onScreen = trail - v.forward * glm::dot(trail, v.forward);
        const float len = glm::length(onScreen);
        // Too short to give a clear direction; the round sprite also avoids dividing by a length
        // close to zero.
        if (len < size * 0.5f) {
            pushSprite(c, size, col, v.right, v.up);
            return;
        }
        const Vec3 along = onScreen / len;
        const Vec3 across = normalizeSafe(glm::cross(along, v.forward)) * (size * 0.5f);
        // Reaches half a width past both ends so that the glow's soft rim fits: a trail of 1 with
        // size 0.2 gives a quad 1.2 long and 0.2 wide.
        const Vec3 head = c + along * (size * 0.5f), tail = c - onScreen - along * (size * 0.5f);
        const Vec3 p[4] = {tail - across, head - across, head + across, tail + across};
        pushQuad(p, col);
    }

    // Sends what the push functions gathered in mStream as one draw call, then empties it for the
    // next user. Vertices are already in world space, so the model matrix is the identity.
    void drawStream(GLenum mode, const Material& mat) {
        if (mStream.empty()) return;
        mBoundMaterial = nullptr;
        setMaterial(&mat);
        const MainProgram& mMain = mProgs[mCur];
        Mat4 id(1.0f);
        Mat3 nm(1.0f);
        glUniformMatrix4fv(mMain.model, 1, GL_FALSE, &id[0][0]);
        glUniformMatrix3fv(mMain.normalMat, 1, GL_FALSE, &nm[0][0]);
        glBindVertexArray(mStreamVao);
        glBindBuffer(GL_ARRAY_BUFFER, mStreamVbo);
        glBufferData(GL_ARRAY_BUFFER, mStream.size() * sizeof(Vertex), mStream.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(mode, 0, GLsizei(mStream.size()));
        ++mStats->drawCalls;
        mStream.clear();
        // Materials passed in are often locals. A later one may have the same address, and
        // setMaterial would take it for this one and skip it.
        mBoundMaterial = nullptr;
    }

    // Builds camera-facing sprites for the active emitters and issues one draw per emitter,
    // because blending differs between them. The emitters are drawn in registry order, without
    // sorting by distance.
    void drawParticles(const FrameView& v) {
        for (ParticleEmitter* e : registry().emitters) {
            if (!e->isActiveAndEnabled() || e->particleCount() == 0) continue;
            const bool local = e->space == ParticleEmitter::Space::Local;
            Mat4 m = local ? e->transform().localToWorldMatrix() : Mat4(1.0f);
            for (const Particle& p : e->particles()) {
                // The test below needs the world position: a particle of size 0.5 is drawn only
                // from 0.5 ahead of the camera onwards, which also drops those behind it.
                Vec3 pos = local ? Vec3(m * Vec4(p.position, 1.0f)) : p.position;
                // A sprite about to pass the camera would cover the screen: on a
                // software rasteriser that is the costliest pixel work of the frame.
                if (glm::dot(pos - v.pos, v.forward) < p.size) continue;
                if (e->stretch > 0.0f) {
                    // The zero w keeps the emitter's position out of the velocity; only rotation
                    // and scale apply.
                    Vec3 vel = local ? Vec3(m * Vec4(p.velocity, 0.0f)) : p.velocity;
                    pushStreak(pos, vel * e->stretch, p.size, p.color, v);
                } else {
                    pushSprite(pos, p.size, p.color, v.right, v.up);
                }
            }
            mStats->particles += e->particleCount();
            Material mat;
            mat.shader = e->additive ? Material::Shader::Additive : Material::Shader::Unlit;
            mat.texture = mGlow;
            mat.doubleSided = true;
            if (!e->additive) {
                // Alpha-blended smoke: unlit shading, blended by the sprite's alpha.
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            drawStream(GL_TRIANGLES, mat);
            if (!e->additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    }

    // Gathers the glows of the active flares into one additive draw. Addition gives the same
    // picture in whatever order they come, so no sorting is needed.
    void drawFlares(const FrameView& v) {
        for (LampFlare* f : registry().flares) {
            if (!f->isActiveAndEnabled() || f->brightness <= 0.0f) continue;
            Vec3 p = f->transform().position();
            // Pull the glow toward the camera so the lamp's own body does not hide it.
            Vec3 toCam = normalizeSafe(v.pos - p);
            // Capped at 4, so through the square root below the sprite at most doubles in size.
            // Colours above 1 are clamped when they become bytes.
            float b = std::min(f->brightness, 4.0f);
            Color c = f->color;
            c.r *= b;
            c.g *= b;
            c.b *= b;
            c.a = std::min(1.0f, b);
            pushSprite(p + toCam * (f->size * 0.4f), f->size * std::sqrt(b), c, v.right, v.up);
            ++mStats->flares;
        }
        static const Material add = [] {
            Material m;
            m.shader = Material::Shader::Additive;
            m.doubleSided = true;
            return m;
        }();
        // The shared template holds no texture, as it outlives the backend; the glow of this
        // backend goes into a copy.
        Material mat = add;
        mat.texture = mGlow;
        drawStream(GL_TRIANGLES, mat);
    }

    // Turns the debug lines into pairs of vertices and draws them in one call. The list is read
    // here, not emptied.
    void drawDebugLines(const FrameView&) {
        auto& lines = debugLines();
        if (lines.empty()) return;
        for (const DebugLine& l : lines) {
            Vertex v{};
            v.normal[1] = 1.0f;
            v.color[0] = toByte(l.c.r);
            v.color[1] = toByte(l.c.g);
            v.color[2] = toByte(l.c.b);
            v.color[3] = toByte(l.c.a);
            std::memcpy(v.pos, &l.a, sizeof v.pos);
            mStream.push_back(v);
            // Colour and normal stay from the first end; only the position changes for the second.
            std::memcpy(v.pos, &l.b, sizeof v.pos);
            mStream.push_back(v);
        }
        Material mat;
        mat.shader = Material::Shader::Unlit;
        mat.doubleSided = true;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Over the scene: colliders and wheel rays sit inside the bodies they belong to.
        glDisable(GL_DEPTH_TEST);
        drawStream(GL_LINES, mat);
        // The passes expect depth testing to be on again after this.
        glEnable(GL_DEPTH_TEST);
    }

    // ---- skinned figures (GPU skinning from each renderer's bone palette) ----
    // The model's mesh is only ever drawn here, so its GPU buffers hold the skinned layout.
    void bindSkinned(const SkinnedModel& sm) {
        Mesh& m = *sm.mesh;
        MeshGpu& g = meshGpu(m);
        // Same rule as in bindMesh: a record from another backend is forgotten, not deleted.
        if (g.context != mContext) {
            g = {};
            g.context = mContext;
        }
        // Unchanged since the last upload, so binding is enough; the bones move through uniforms
        // and not through the vertices.
        if (g.vao && g.version == m.version()) {
            glBindVertexArray(g.vao);
            return;
        }
        const size_t n = m.positions.size();
        mSkinScratch.resize(n);
        for (size_t i = 0; i < n; ++i) {
            SkinVertex& v = mSkinScratch[i];
            std::memcpy(v.base.pos, &m.positions[i], sizeof v.base.pos);
            const Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
            std::memcpy(v.base.normal, &nn, sizeof v.base.normal);
            const Color c = i < m.colors.size() ? m.colors[i] : Color::white();
            v.base.color[0] = toByte(c.r);
            v.base.color[1] = toByte(c.g);
            v.base.color[2] = toByte(c.b);
            v.base.color[3] = toByte(c.a);
            const Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0.0f);
            v.base.uv[0] = uv.x;
            v.base.uv[1] = uv.y;
            // Vertices without joint data hang fully on joint 0, as the weight default is 1, 0, 0,
            // 0.
            const glm::u8vec4 j = i < sm.joints.size() ? sm.joints[i] : glm::u8vec4(0);
            const Vec4 w = i < sm.weights.size() ? sm.weights[i] : Vec4(1, 0, 0, 0);
            for (int k = 0; k < 4; ++k) {
                // An index outside the shader's bone array would read undefined data, so it falls
                // back to joint 0. uploadBones uses the same limit.
                v.joints[k] = j[k] < SkinnedModel::kMaxJoints ? j[k] : 0;
                v.weights[k] = toByte(w[k]);
            }
        }
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        // The layout is described on each upload, with the 44-byte stride of SkinVertex instead of
        // setMainLayout's 36.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        const GLsizei st = sizeof(SkinVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st, (void*)offsetof(SkinVertex, base.pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, st,
                              (void*)offsetof(SkinVertex, base.normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, st,
                              (void*)offsetof(SkinVertex, base.color));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, st, (void*)offsetof(SkinVertex, base.uv));
        glEnableVertexAttribArray(4);
        // The integer form keeps the joint numbers whole; the ordinary call would hand them to the
        // shader as floats.
        glVertexAttribIPointer(4, 4, GL_UNSIGNED_BYTE, st, (void*)offsetof(SkinVertex, joints));
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, st,
                              (void*)offsetof(SkinVertex, weights));
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(SkinVertex)), mSkinScratch.data(),
                     GL_STATIC_DRAW);
        // The loader guarantees indices within the vertices.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.triangles.size() * 4),
                     m.triangles.data(), GL_STATIC_DRAW);
        g.indexCount = m.triangles.size();
        g.vertexCapacity = n;
        g.indexCapacity = m.triangles.size();
        // The CPU arrays are kept here, unlike in uploadMesh: restoreMesh reads buffers as 36-byte
        // Vertex records and could not make sense of these.
        g.version = m.version();
    }

    // Sends the renderer's bone matrices to the program in use, at most kMaxJoints of them. An
    // empty palette or a missing uniform sends nothing, which also keeps pal[0] from being read
    // when there is none.
    static void uploadBones(GLint loc, const SkinnedMeshRenderer& r) {
        const auto& pal = r.palette();
        const GLsizei n = GLsizei(std::min<size_t>(pal.size(), SkinnedModel::kMaxJoints));
        if (loc >= 0 && n > 0) glUniformMatrix4fv(loc, n, GL_FALSE, &pal[0][0][0]);
    }

    // The skinned counterpart of drawItem. setMaterial must come first, since it binds the skinned
    // variant that receives the matrices and bones.
    void drawSkinned(const SkinnedDrawItem& d) {
        setMaterial(d.material, d.renderer->receiveShadows, true);
        const MainProgram& p = mProgs[mCur];
        glUniformMatrix4fv(p.model, 1, GL_FALSE, &d.model[0][0]);
        const Mat3 nm = glm::transpose(glm::inverse(Mat3(d.model)));
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, &nm[0][0]);
        uploadBones(p.bones, *d.renderer);
        glFrontFace(glm::determinant(Mat3(d.model)) < 0.0f ? GL_CW : GL_CCW);
        bindSkinned(*d.renderer->model());
        glDrawElements(GL_TRIANGLES, GLsizei(meshGpu(*d.renderer->model()->mesh).indexCount),
                       GL_UNSIGNED_INT, nullptr);
        glFrontFace(GL_CCW);
        ++mStats->drawCalls;
        mStats->triangles += int(meshGpu(*d.renderer->model()->mesh).indexCount / 3);
    }

    /// A caster's bounds in the light's frame: centre across (px, py) and half extents.
    struct LightBox {
        // px and py count from the cascade's centre, which is what the texel conversion in
        // renderShadows expects.
        float px = 0, py = 0, ex = 0, ey = 0;
    };
    /// Whether bounds reach into the cascade's box in light space (casters outside are culled).
    static bool inCascade(const Bounds& b, const Cascade& cs, const Vec3& lr, const Vec3& lu,
                          const Vec3& lf, LightBox& out) {
        const Vec3 h = b.size * 0.5f;
        const Vec3 rel = b.center - cs.center;
        // Half extent of an axis-aligned box along a slanted axis: halves (1, 2, 3) on the axis
        // (0.6, 0, 0.8) give 0.6 + 2.4 = 3.
        out.ex = std::abs(lr.x) * h.x + std::abs(lr.y) * h.y + std::abs(lr.z) * h.z;
        out.ey = std::abs(lu.x) * h.x + std::abs(lu.y) * h.y + std::abs(lu.z) * h.z;
        const float ez = std::abs(lf.x) * h.x + std::abs(lf.y) * h.y + std::abs(lf.z) * h.z;
        out.px = glm::dot(rel, lr);
        out.py = glm::dot(rel, lu);
        // Measured from the world origin and not from the cascade's centre, because zNear and zFar
        // are too.
        const float pz = glm::dot(b.center, lf);
        // Touching the edge counts as inside. The depth range reaches 150 towards the light, so
        // casters outside the view can still throw shadows into it.
        return std::abs(out.px) <= cs.radius + out.ex && std::abs(out.py) <= cs.radius + out.ey &&
               pz + ez >= cs.zNear && pz - ez <= cs.zFar;
    }

    // Draws the skinned casters into the current cascade with their own depth program. Bones are
    // uploaded per figure, as each renderer has its own palette.
    void renderSkinnedCasters(const SceneList& s, const Cascade& cs, const Vec3& lr, const Vec3& lu,
                              const Vec3& lf) {
        bool bound = false;
        LightBox box;
        for (const SkinnedDrawItem& d : s.skinnedCasters) {
            // The same test as in renderShadows, so each figure drawn here lies within the texels
            // cleared for it.
            if (!inCascade(d.renderer->worldBounds(), cs, lr, lu, lf, box)) continue;
            // The program is switched at the first figure that counts, so a cascade without any
            // costs no switch.
            if (!bound) {
                glUseProgram(mSkinDepth);
                glUniformMatrix4fv(mSkinDepthViewProj, 1, GL_FALSE, &cs.lightViewProj[0][0]);
                bound = true;
            }
            glUniformMatrix4fv(mSkinDepthModel, 1, GL_FALSE, &d.model[0][0]);
            uploadBones(mSkinDepthBones, *d.renderer);
            bindSkinned(*d.renderer->model());
            glDrawElements(GL_TRIANGLES, GLsizei(meshGpu(*d.renderer->model()->mesh).indexCount),
                           GL_UNSIGNED_INT, nullptr);
            ++mStats->drawCalls;
            ++mStats->shadowCasters;
        }
        // The next cascade's static casters expect the plain depth program.
        if (bound) glUseProgram(mDepth);
    }

    // Area in pixels for the statistics, taken from the unturned rectangle. A quad 100 by 50 at
    // the origin, with a clip that starts at x = 80, counts 20 * 50 = 1000.
    static double coveredArea(const Quad2D& e, const PixelRect& c) {
        const float x0 = std::max(e.r.x, float(c.x0)), y0 = std::max(e.r.y, float(c.y0));
        const float x1 = std::min(e.r.xMax(), float(c.x1)), y1 = std::min(e.r.yMax(), float(c.y1));
        return x1 > x0 && y1 > y0 ? double(x1 - x0) * double(y1 - y0) : 0.0;
    }

    // ---- the kept finished frame (scene and UI) of a kept view ----
    /// This frame's visible quads against last frame's: fills mUiRegions with
    /// what changed; false when the whole overlay should be drawn.
    bool uiChanges(int sw, int sh) {
        // Uses the same alpha test as the drawing, so a quad fading out completely changes the
        // count and leads to a full redraw. Quads are copied with their texture's version, as new
        // pixels do not change the pointer.
        mUiNow.clear();
        for (const Quad2D& e : quads2d())
            if (toByte(e.c.a) > 0) mUiNow.push_back({e, e.tex ? e.tex->version() : 0u});
        return changedRects(mUiDrawn, mUiNow, sw, sh, mUiRegions);
    }

    // Copies a rectangle between framebuffers at the same place and size, so nothing is filtered.
    // The scissor would cut the copy and is turned off; framebuffer 0 is bound afterwards.
    void blitRect(unsigned from, unsigned to, const PixelRect& r) {
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    /// After the overlay: copies what was drawn this frame into the kept frame.
    void keepFinal(int sw, int sh) {
        // A UI that changed wholly since the last frame is animating (a fade):
        // keeping a frame the next one cannot use would only add a full copy.
        const bool steady = mUiPartial || uiChanges(sw, sh);  // fills mUiNow
        // mUiNow is current on both routes: renderScene filled it on a partial frame, and the call
        // above does so otherwise. Swapping reuses both vectors' memory.
        std::swap(mUiDrawn, mUiNow);
        if (!steady) {
            // The next frame is then drawn in full, but its quads are still compared with these,
            // so keeping starts again once the overlay settles.
            mFinalValid = false;
            return;
        }
        if (!mFinalFbo || mFinalW != sw || mFinalH != sh) {
            releaseFinal();
            makeColorTarget(sw, sh, GL_NEAREST, mFinalTex, mFinalFbo);
            const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Without a usable target no frame is kept and drawing goes on in full.
            if (!ok) {
                releaseFinal();
                return;
            }
            mFinalW = sw;
            mFinalH = sh;
            // The new target is empty, so copying the changed regions alone would leave the rest
            // undefined.
            mUiPartial = false;
        }
        // Outside the regions the kept frame already equals the screen, so only they are copied.
        if (mUiPartial) {
            for (const PixelRect& r : mUiRegions) blitRect(0, mFinalFbo, r);
        } else {
            blitRect(0, mFinalFbo, {0, 0, sw, sh});
        }
        mFinalValid = true;
    }

    // Also runs when nothing is held, so callers need not test first.
    void releaseFinal() {
        if (mFinalFbo) glDeleteFramebuffers(1, &mFinalFbo);
        if (mFinalTex) glDeleteTextures(1, &mFinalTex);
        mFinalFbo = mFinalTex = 0;
        mFinalW = mFinalH = 0;
        mFinalValid = false;
        // These quads described the frame just freed and must not be matched against a later one.
        mUiDrawn.clear();
    }

    // Adds the two triangles of a quad to mUiVerts, corners counter-clockwise from the bottom
    // left. Clipping is left to the scissor in drawOverlay.
    void appendQuad(const Quad2D& e) {
        Vec2 piv(e.r.x + e.r.w * e.pivot.x, e.r.y + e.r.h * e.pivot.y);
        Vec2 c[4] = {
            {e.r.x, e.r.y}, {e.r.xMax(), e.r.y}, {e.r.xMax(), e.r.yMax()}, {e.r.x, e.r.yMax()}};
        // The same rotation as in quadPixels, and the two must stay alike, or a partial redraw
        // would miss part of a turned quad. At 90 degrees the offset (1, 0) becomes (0, 1).
        if (e.rotation != 0.0f) {
            float a = glm::radians(e.rotation), cs = std::cos(a), sn = std::sin(a);
            for (auto& p : c) {
                Vec2 d = p - piv;
                p = piv + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
            }
        }
        // In the same corner order as the positions, so a turned quad carries its texture with it.
        Vec2 uv[4] = {{e.uv.x, e.uv.y},
                      {e.uv.xMax(), e.uv.y},
                      {e.uv.xMax(), e.uv.yMax()},
                      {e.uv.x, e.uv.yMax()}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        UiVertex v{};
        v.color[0] = toByte(e.c.r);
        v.color[1] = toByte(e.c.g);
        v.color[2] = toByte(e.c.b);
        v.color[3] = toByte(e.c.a);
        for (int i : order) {
            v.pos[0] = c[i].x;
            v.pos[1] = c[i].y;
            v.uv[0] = uv[i].x;
            v.uv[1] = uv[i].y;
            mUiVerts.push_back(v);
        }
    }

    // Six kinds of shading, each with and without a texture.
    static constexpr int kVariants = 12;
    // The upper half repeats the same variants for skinned figures.
    static constexpr int kAllVariants = kVariants * 2;
    MainProgram mProgs[kAllVariants];
    bool mTried[kAllVariants] = {};         // built, or failed once (not tried again)
    const SceneList* mFrameList = nullptr;  // the frame the programs' uniforms are set for
    ShadowType mFrameShadow = ShadowType::None;
    // Slot of the bound main program, or -1 when it is unknown.
    int mCur = -1;
    unsigned mContext = 0;
    ShadowType mShadowType = ShadowType::None;
    GLuint mDepth = 0, mUi = 0, mUiFlat = 0, mSkinDepth = 0;
    GLint mUiFlatScreen = -1;
    GLint mSkinDepthModel = -1, mSkinDepthViewProj = -1, mSkinDepthBones = -1;
    std::vector<SkinVertex> mSkinScratch;
    GLint mDepthModel = -1, mDepthViewProj = -1, mUiScreen = -1, mUiGlyph = -1;
    GLuint mShadowTex = 0, mShadowFbo = 0;
    ScaledTarget mScaled;        // the 3D scene below a render scale of 1
    StaticViewCache mViewCache;  // cameras with cacheStatic
    struct ShadowRect {
        int x0, y0, x1, y1;  // texels of one cascade, end exclusive
    };
    // The texels each cascade's casters covered when last drawn; they need clearing before the
    // next use.
    ShadowRect mShadowRect[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    bool mShadowNeedsFullClear = true;
    // Points into the scene list, so it is valid only during renderShadows.
    std::vector<const DrawItem*> mCasterScratch;
    int mShadowW = 1, mShadowH = 1, mCascades = 1;
    float mShadowDist = 60.0f, mCascadeSplit = 60.0f, mShadowTexelWorld = 0.05f;
    Mat4 mShadowMat[2] = {Mat4(1.0f), Mat4(1.0f)};
    GLuint mStreamVao = 0, mStreamVbo = 0, mUiVao = 0, mUiVbo = 0;
    std::shared_ptr<Texture> mWhite, mGlow;
    std::shared_ptr<Mesh> mSkyMesh;
    // The colours now in the sky mesh, kept to notice a change.
    Color mSkyColors[3] = {Color::clear(), Color::clear(), Color::clear()};
    // Compared by address and not read through, as the material may be gone by then.
    const Material* mBoundMaterial = nullptr;
    // Copied from the settings with the frame's uniforms and switched off for a moment by drawSky.
    bool mFog = false;
    RenderStats* mStats = nullptr;
    // mScratch holds a mesh during upload; mStream gathers sprites and lines until drawStream
    // sends them.
    std::vector<Vertex> mScratch, mStream;
    std::vector<uint32_t> mIndexScratch;
    std::vector<UiVertex> mUiVerts;
    std::vector<const Quad2D*> mUiVisible;
    // The kept finished frame: its framebuffer, the quads drawn into it, this
    // frame's quads and the rectangles drawn again on a partial frame.
    unsigned mFinalFbo = 0, mFinalTex = 0;
    int mFinalW = 0, mFinalH = 0;
    // mFinalValid: the kept copy can start the next frame. mUiLayer: this frame may be kept.
    // mUiPartial: only mUiRegions are drawn.
    bool mFinalValid = false, mUiLayer = false, mUiPartial = false;
    std::vector<DrawnQuad> mUiDrawn, mUiNow;
    std::vector<PixelRect> mUiRegions;
};

}  // namespace

// Returns null when the GL version is too low or a required program fails to build, so the caller
// must be ready to do without this backend. Needs a current GL context.
std::unique_ptr<Backend> makeGlBackend() {
    auto b = std::make_unique<GlBackend>();
    if (!b->init()) return nullptr;
    return b;
}

}  // namespace eng::render_detail
