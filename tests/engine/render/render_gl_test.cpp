// Real frames drawn by Mesa's software OpenGL through SDL's offscreen (EGL)
// driver, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/debug_lines.h"
#include "engine/render/detail/gpu_handles.h"
#include "engine/render/draw2d.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_module.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/startup/startup.h"
#include "tests/support/gl_drivers.h"

using namespace eng;

namespace {
constexpr int kW = 160, kH = 120;
bool gHaveGl = false;

struct Px {
    int r, g, b;
    int sum() const { return r + g + b; }
};
}  // namespace

class GlRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gHaveGl = openTestGlWindow(kW, kH, std::filesystem::temp_directory_path() / "kl_render_rt");
    }
    static void TearDownTestSuite() { platform::shutdown(); }

    void SetUp() override {
        if (!gHaveGl) GTEST_SKIP() << "no OpenGL 3.3 context (offscreen EGL) on this machine";
        Engine::init();
        ASSERT_TRUE(render::install(true, kW, kH));
        RenderSettings::readFrom(nlohmann::json::object());
    }
    void TearDown() override {
        if (!gHaveGl) return;
        Engine::shutdown();
        render::shutdown();
    }

    Camera* camera(const Vec3& pos, const Vec3& euler, const Color& clear = Color::black()) {
        auto* o = SceneObject::create("Camera");
        o->transform().setPosition(pos);
        o->transform().setEulerAngles(euler);
        auto* c = o->addComponent<Camera>();
        c->clearColor = clear;
        return c;
    }
    Light* light(const Vec3& euler, ShadowType shadows) {
        auto* o = SceneObject::create("Sun");
        o->transform().setEulerAngles(euler);
        auto* l = o->addComponent<Light>();
        l->shadows = shadows;
        return l;
    }
    void keptViewStage(bool cached);
    MeshRenderer* shape(const Vec3& pos, std::shared_ptr<Mesh> mesh,
                        std::shared_ptr<Material> mat = nullptr) {
        auto* o = SceneObject::create("Shape");
        o->transform().setPosition(pos);
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->material = std::move(mat);
        return r;
    }
    static std::shared_ptr<Mesh> box(const Vec3& size, const Color& c = Color::white()) {
        MeshBuilder b;
        b.setColor(c);
        b.addBox(Vec3(0.0f), size);
        return b.build();
    }
    void frame() {
        Engine::runFrame(1.0f / 60.0f);
        ASSERT_TRUE(Renderer::readPixels(mPixels, mW, mH));
    }
    Px at(int x, int y) const {
        const uint8_t* p = &mPixels[(size_t(y) * mW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    Px atWorld(const Camera* c, const Vec3& p) const {
        Vec3 s = c->worldToScreenPoint(p);
        return at(int(s.x), int(s.y));
    }
    std::vector<uint8_t> mPixels;
    int mW = 0, mH = 0;
};

TEST_F(GlRender, ClearsToTheCameraColour) {
    camera({0, 0, 0}, {0, 0, 0}, Color(0.2f, 0.4f, 0.6f));
    frame();
    ASSERT_EQ(mW, kW);
    for (auto [x, y] : {std::pair{0, 0}, {kW / 2, kH / 2}, {kW - 1, kH - 1}}) {
        Px p = at(x, y);
        EXPECT_NEAR(p.r, 51, 2);
        EXPECT_NEAR(p.g, 102, 2);
        EXPECT_NEAR(p.b, 153, 2);
    }
}

TEST_F(GlRender, LitSideOfABoxIsBrighterThanItsFarSide) {
    Camera* cam = camera({0, 0, -6}, {0, 0, 0});
    light({0, 90, 0}, ShadowType::None);  // travels along +x: lights the -x faces
    MeshRenderer* r = shape({0, 0, 0}, box(Vec3(2.0f)));
    r->transform().setEulerAngles({0, 45, 0});  // two faces toward the camera
    frame();
    Px left = atWorld(cam, {-0.6f, 0, -0.8f}), right = atWorld(cam, {0.6f, 0, -0.8f});
    EXPECT_GT(left.sum(), right.sum() + 150) << left.sum() << " vs " << right.sum();
    EXPECT_GT(right.sum(), 0);  // ambient still reaches the far side
}

TEST_F(GlRender, ShadowDarkensTheGroundOnlyWhenShadowsAreOn) {
    for (ShadowType type : {ShadowType::Hard, ShadowType::Soft, ShadowType::None}) {
        SCOPED_TRACE(int(type));
        TearDown();  // a fresh world per case
        SetUp();
        Camera* cam = camera({0, 6, -6}, {40, 0, 0});
        light({90, 0, 0}, type);  // straight down
        MeshBuilder g;
        g.addPlane(Vec3(0.0f), Vec2(40.0f));
        shape({0, 0, 0}, g.build())->castShadows = false;
        shape({0, 1.5f, 2}, box(Vec3(1.5f, 0.2f, 1.5f)));
        frame();
        Px shadow = atWorld(cam, {0, 0, 2}), lit = atWorld(cam, {3, 0, 2});
        if (type == ShadowType::None)
            EXPECT_NEAR(shadow.sum(), lit.sum(), 6);
        else
            EXPECT_LT(shadow.sum() + 150, lit.sum()) << shadow.sum() << " vs " << lit.sum();
    }
}

TEST_F(GlRender, ShadowsFollowTheGlobalQualityAndCascades) {
    Camera* cam = camera({0, 6, -6}, {40, 0, 0});
    light({90, 0, 0}, ShadowType::Soft);
    MeshBuilder g;
    g.addPlane(Vec3(0.0f), Vec2(40.0f));
    shape({0, 0, 0}, g.build())->castShadows = false;
    shape({0, 1.5f, 2}, box(Vec3(1.5f, 0.2f, 1.5f)));
    RenderSettings::get().shadowCascades = 2;
    frame();
    EXPECT_EQ(Renderer::stats().shadowCasters, 2);  // the box, once per cascade
    EXPECT_LT(atWorld(cam, {0, 0, 2}).sum() + 150, atWorld(cam, {3, 0, 2}).sum());
    RenderSettings::get().shadowQuality = ShadowQuality::Disable;
    frame();
    EXPECT_EQ(Renderer::stats().shadowCasters, 0);
    EXPECT_NEAR(atWorld(cam, {0, 0, 2}).sum(), atWorld(cam, {3, 0, 2}).sum(), 6);
}

// Closed solids cast from their light-facing faces only; the picture stays the
// same, and a one-sided part (not closed) still casts whichever way it faces.
TEST_F(GlRender, ClosedCastersCastTheSameShadowsFromTheirLitFacesAlone) {
    Camera* cam = camera({0, 7, -7}, {40, 0, 0});
    light({60, 30, 0}, ShadowType::Hard);
    MeshBuilder g;
    g.addPlane(Vec3(0.0f), Vec2(40.0f));
    shape({0, 0, 0}, g.build())->castShadows = false;
    // A car-like solid (a cabin on a body), mirrored copy beside it, and a sign
    // (one quad) turned away from the light.
    auto solid = MeshBuilder::fromJson(nlohmann::json::parse(
        R"({"parts":[{"box":{"center":[0,0.5,0],"size":[1.6,0.6,3.6]}},
                     {"wedge":{"center":[0,1.05,-0.3],"size":[1.4,0.5,1.8],"frontHeight":0.4}},
                     {"cylinder":{"center":[0.8,0.3,1.2],"radius":0.3,"height":0.2,"axis":"x"}}]})"));
    auto sign = MeshBuilder::fromJson(
        nlohmann::json::parse(R"({"parts":[{"quad":{"center":[0,2,0],"size":[2,2]}}]})"));
    EXPECT_TRUE(solid->closed());
    EXPECT_FALSE(sign->closed());
    shape({-2, 0, 2}, solid);
    shape({2, 0, 2}, solid)->transform().setLocalScale(Vec3(-1, 1, 1));
    MeshRenderer* s = shape({0, 0, 6}, sign);
    s->transform().setEulerAngles({0, 180, 0});
    frame();
    const std::vector<uint8_t> culled = mPixels;
    solid->setClosed(false);
    frame();
    int differ = 0;
    for (size_t i = 0; i + 3 < mPixels.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(mPixels[i + k]) - int(culled[i + k])) > 8) {
                ++differ;
                break;
            }
    EXPECT_LE(differ, kW * kH / 200) << "pixels that changed with the far faces left out";
    // The sign's shadow falls away from the light, toward +x and +z of its foot.
    EXPECT_LT(atWorld(cam, {0.6f, 0, 7.0f}).sum() + 100, atWorld(cam, {-3.5f, 0, 7.0f}).sum());
}

TEST_F(GlRender, DynamicMeshUpdateShowsInTheNextFrameWithoutReallocation) {
    camera({0, 0, -3}, {0, 0, 0});
    auto mesh = std::make_shared<Mesh>();
    mesh->setDynamic(true);
    mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->colors.assign(4, Color::red());
    mesh->triangles = {0, 1, 2, 0, 2, 3};  // clockwise as seen from the camera
    mesh->setBounds({Vec3(0.0f), Vec3(10000.0f)});
    auto mat = Material::make(Material::Shader::Unlit);
    shape({0, 0, 0}, mesh, mat);
    frame();
    Px p = at(kW / 2, kH / 2);
    EXPECT_GT(p.r, 240);
    EXPECT_LT(p.g, 10);
    const unsigned vbo = eng::render_detail::meshGpu(*mesh).vbo;
    for (auto& c : mesh->colors) c = Color::green();
    mesh->markChanged();
    frame();
    p = at(kW / 2, kH / 2);
    EXPECT_LT(p.r, 10);
    EXPECT_GT(p.g, 240);
    EXPECT_EQ(eng::render_detail::meshGpu(*mesh).vbo, vbo);
    EXPECT_EQ(eng::render_detail::meshGpu(*mesh).vertexCapacity, 4u);
}

TEST_F(GlRender, ParticleBurstIsVisible) {
    camera({0, 0, -5}, {0, 0, 0});
    auto* o = SceneObject::create("Burst");
    auto* e = o->addComponent<ParticleEmitter>();
    e->stop(true);
    e->burst = 40;
    e->rate = 0.0f;
    e->speed = 0.0f;
    e->startSize = e->endSize = 1.0f;
    e->startColor = e->endColor = Color::white();
    e->additive = true;
    frame();
    EXPECT_LT(at(kW / 2, kH / 2).sum(), 5);
    e->play();
    frame();
    EXPECT_GT(at(kW / 2, kH / 2).sum(), 300);
    EXPECT_EQ(Renderer::stats().particles, 40);
}

// A stretched particle is a streak behind it along its motion (a spark), a round
// one only a dot.
TEST_F(GlRender, StretchedParticlesAreStreaksAlongTheirMotion) {
    Camera* cam = camera({0, 0, -5}, {0, 0, 0});
    for (float stretch : {0.0f, 0.25f}) {
        auto* o = SceneObject::create("Spark");
        o->transform().setEulerAngles({0, 90, 0});  // the cone about +z points along +x
        auto* e = o->addComponent<ParticleEmitter>();
        e->stop(true);
        e->burst = 1;
        e->rate = 0.0f;
        e->spread = 0.0f;
        e->speed = 4.0f;
        e->lifetime = 5.0f;
        e->startSize = e->endSize = 0.2f;
        e->startColor = e->endColor = Color::white();
        e->additive = true;
        e->stretch = stretch;
        e->play();
        frame();
        const Vec3 head = e->particles().at(0).position;
        EXPECT_EQ(atWorld(cam, head + Vec3(-0.5f, 0, 0)).sum() > 300, stretch > 0.0f)
            << "behind the spark, stretch " << stretch;
        EXPECT_LT(atWorld(cam, head + Vec3(0, 0.5f, 0)).sum(), 30) << "not across it";
        EXPECT_LT(atWorld(cam, head + Vec3(0.5f, 0, 0)).sum(), 30) << "not ahead of it";
        SceneObject::destroy(o);
    }
}

// A sprite closer to the camera than its own size (smoke drifting past the
// chase camera) is left out rather than filling the screen.
TEST_F(GlRender, ParticlesAtTheCameraAreNotDrawn) {
    camera({0, 0, -5}, {0, 0, 0});
    auto* e = SceneObject::create("Smoke")->addComponent<ParticleEmitter>();
    e->stop(true);
    e->burst = 1;
    e->rate = 0.0f;
    e->speed = 0.0f;
    e->lifetime = 5.0f;
    e->startSize = e->endSize = 1.0f;
    e->startColor = e->endColor = Color::white();
    e->additive = true;
    for (float depth : {3.0f, 0.6f}) {
        e->sceneObject().transform().setPosition({0, 0, -5.0f + depth});
        e->stop(true);
        e->play();
        frame();
        EXPECT_EQ(at(kW / 2, kH / 2).sum() > 300, depth > 1.0f) << "at " << depth << " m";
    }
}

TEST_F(GlRender, Draw2DQuadsAndGlyphsAreDrawnOverTheScene) {
    struct Gui : Component {
        std::shared_ptr<Texture> glyph;
        void onGui() override {
            Draw2D::quad({10, 10, 30, 20}, Color(0, 0, 1, 1));
            Draw2D::glyphQuad({100, 60, 20, 20}, Color(1, 1, 0, 1), glyph.get(), {0, 0, 1, 1});
        }
    };
    camera({0, 0, 0}, {0, 0, 0}, Color(0.5f, 0.5f, 0.5f));
    auto* g = SceneObject::create("Gui")->addComponent<Gui>();
    std::vector<uint8_t> cover(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) cover[y * 16 + x] = x < 8 ? 255 : 0;  // left half covered
    g->glyph = Texture::fromPixels(16, 16, cover.data(), Texture::Format::R8, false);
    frame();
    Px q = at(20, 15);  // origin bottom left
    EXPECT_LT(q.r, 5);
    EXPECT_GT(q.b, 250);
    EXPECT_NEAR(at(20, 40).r, 128, 2);  // above the quad: background
    Px on = at(104, 70), off = at(116, 70);
    EXPECT_GT(on.r + on.g, 500);
    EXPECT_LT(on.b, 5);
    EXPECT_NEAR(off.r, 128, 2);
}

TEST_F(GlRender, RenderScaleDrawsTheSceneSmallerAndKeepsTheOverlaySharp) {
    struct Gui : Component {
        void onGui() override { Draw2D::quad({50, 10, 1, 40}, Color(0, 0, 1, 1)); }
    };
    Camera* cam = camera({0, 0, -6}, {0, 0, 0}, Color(0.5f, 0.5f, 0.5f));
    light({30, 20, 0}, ShadowType::None);
    shape({0, 0, 0}, box(Vec3(2.0f), Color(1, 0, 0)));
    SceneObject::create("Gui")->addComponent<Gui>();
    frame();
    std::vector<uint8_t> full = mPixels;
    Renderer::setRenderScale(0.5f);
    EXPECT_EQ(Renderer::sceneSize(), Vec2(kW / 2, kH / 2));
    frame();
    Renderer::setRenderScale(1.0f);
    // The same picture, only coarser: the box's edges differ, its bulk does not.
    int differ = 0;
    for (size_t i = 0; i < full.size(); i += 4)
        differ += std::abs(int(full[i]) - int(mPixels[i])) > 40;
    EXPECT_GT(differ, 0);
    EXPECT_LT(differ, kW * kH / 10);
    ASSERT_EQ(mW, kW);
    ASSERT_EQ(mH, kH);
    // The scene is stretched over the whole screen: corners show the clear colour,
    // the box sits where the camera projects it at full size.
    for (auto [x, y] : {std::pair{0, 0}, {kW - 1, kH - 1}}) EXPECT_NEAR(at(x, y).g, 128, 3) << x;
    Px mid = atWorld(cam, {0, 0, -1});
    EXPECT_GT(mid.r, mid.g + 60);
    Px edge = atWorld(cam, {1.6f, 0, -1});
    EXPECT_NEAR(edge.r, 128, 3);
    // The overlay is drawn at full resolution: a one-pixel line stays one pixel wide.
    EXPECT_GT(at(50, 30).b, 250);
    EXPECT_NEAR(at(51, 30).b, 128, 3);
    EXPECT_NEAR(at(49, 30).b, 128, 3);
    Renderer::setRenderScale(3.0f);
    EXPECT_FLOAT_EQ(Renderer::renderScale(), 1.0f);  // clamped to 0.5..1
}

TEST_F(GlRender, ScreenshotIsWrittenAsPng) {
    camera({0, 0, 0}, {0, 0, 0}, Color(1, 0, 0));
    Engine::runFrame(1.0f / 60.0f);
    auto file = std::filesystem::temp_directory_path() / "kl_render_shot.png";
    std::filesystem::remove(file);
    ASSERT_TRUE(Renderer::saveScreenshot(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 50u);
    std::filesystem::remove(file);
}

TEST_F(GlRender, DebugLinesAreDrawnForOneFrame) {
    Camera* cam = camera({0, 0, -5}, {0, 0, 0});
    DebugLines::setEnabled(true);
    DebugLines::line({-3, 0, 0}, {3, 0, 0}, Color::red());
    frame();
    Vec3 mid = cam->worldToScreenPoint({0, 0, 0});
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy) best = std::max(best, at(int(mid.x), int(mid.y) + dy).r);
    EXPECT_GT(best, 200);
    frame();  // not queued again: gone
    for (int dy = -1; dy <= 1; ++dy) EXPECT_LT(at(int(mid.x), int(mid.y) + dy).r, 5);
}

TEST_F(GlRender, TextureUpdatesShowInTheNextFrame) {
    struct Gui : Component {
        std::shared_ptr<Texture> tex;
        void onGui() override {
            Draw2D::quad({0, 0, float(kW), float(kH)}, Color::white(), tex.get());
        }
    };
    camera({0, 0, 0}, {0, 0, 0});
    auto* g = SceneObject::create("Gui")->addComponent<Gui>();
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    g->tex = Texture::fromPixels(1, 1, red);
    frame();
    EXPECT_GT(at(kW / 2, kH / 2).r, 250);
    g->tex->update(0, 0, 1, 1, green);
    frame();
    EXPECT_LT(at(kW / 2, kH / 2).r, 5);
    EXPECT_GT(at(kW / 2, kH / 2).g, 250);
}

// The kept-view tests' stage: a fixed camera (keeping its still picture when
// `cached`) over a still floor and pillar under a soft-shadowing sun.
void GlRender::keptViewStage(bool cached) {
    Camera* cam = camera({0, 5, -7}, {35, 0, 0}, Color(0.1f, 0.1f, 0.15f));
    cam->cacheStatic = cached;
    light({42, 150, 0}, ShadowType::Soft);
    MeshBuilder g;
    g.addPlane(Vec3(0.0f), Vec2(30.0f));
    shape({0, 0, 0}, g.build())->castShadows = false;
    shape({-2.5f, 1.0f, 1.5f}, box(Vec3(0.5f, 2.0f, 0.5f), Color(0.8f, 0.7f, 0.5f)));
}

// Frame by frame, the pictures of a kept-view run and of a run drawn whole are
// the same bytes.
static void expectSameFrames(const std::vector<std::vector<uint8_t>>& kept,
                             const std::vector<std::vector<uint8_t>>& whole) {
    ASSERT_EQ(kept.size(), whole.size());
    for (size_t f = 0; f < kept.size(); ++f) {
        int differing = 0;
        for (size_t i = 0; i < kept[f].size(); ++i)
            if (kept[f][i] != whole[f][i]) ++differing;
        EXPECT_EQ(differing, 0) << "frame " << f;
    }
}

// A fixed camera over a still floor and pillar, with a turning and gliding
// box: the kept picture plus the redrawn rectangle must give exactly the
// frame a full redraw gives, also when a still thing starts to move or
// changes colour.
TEST_F(GlRender, CachedStillViewGivesTheSamePixelsAsAFullRedraw) {
    std::vector<std::vector<uint8_t>> frames[2];
    int reused = 0;
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        TearDown();  // a fresh world per pass
        SetUp();
        keptViewStage(cached);
        auto tint = Material::make(Material::Shader::Lit);
        MeshRenderer* still = shape({2.5f, 0.4f, 2.0f}, box(Vec3(0.8f)), tint);
        MeshRenderer* turning = shape({0, 0.5f, 0}, box(Vec3(1.6f, 0.6f, 0.9f), Color::red()));
        for (int i = 0; i < 12; ++i) {
            turning->transform().setEulerAngles({0, 9.0f * float(i), 0});
            turning->transform().setPosition({0.1f * float(i), 0.5f, 0});
            if (i == 6) still->transform().setPosition({2.5f, 0.4f, 2.5f});
            if (i == 9) tint->color = Color(0.3f, 0.8f, 0.3f);
            frame();
            frames[cached ? 0 : 1].push_back(mPixels);
            if (cached) reused += Renderer::stats().viewReused;
            if (cached && Renderer::stats().viewReused) {
                EXPECT_GT(Renderer::stats().viewRedrawnPixels, 0);
                EXPECT_LT(Renderer::stats().viewRedrawnPixels, kW * kH / 2);
            }
        }
    }
    // Frames 0-1 have nothing still yet, 2 and 6-7 and 9-10 rebuild the picture.
    EXPECT_GE(reused, 5);
    expectSameFrames(frames[0], frames[1]);
}

// The same kept view under an overlay: a half-transparent full-screen panel,
// still labels, a small icon that changes every few frames and a bar that
// moves over the turning box. Frames that take the unchanged UI from the last
// frame must equal frames drawn whole, and they blend only a few pixels.
TEST_F(GlRender, KeptOverlayGivesTheSamePixelsAsAFullRedraw) {
    struct Gui : Component {
        int frame = 0;
        void onGui() override {
            Draw2D::quad({0, 0, float(kW), float(kH)}, Color(0.0f, 0.0f, 0.2f, 0.3f));
            Draw2D::quad({8, 8, 60, 14}, Color(1.0f, 1.0f, 1.0f, 0.8f));
            Draw2D::setClip({100, 0, 40, 40});
            Draw2D::quad({90, 4, 60, 20}, Color(0.2f, 1.0f, 0.2f, 0.6f));
            Draw2D::setClip({0, 0, 0, 0});
            const float pulse = float((frame / 3) % 3) * 0.25f;
            Draw2D::quad({float(kW) - 20, float(kH) - 20, 12, 12}, Color(1.0f, pulse, 0.0f, 1.0f),
                         nullptr, {0, 0, 1, 1}, 10.0f * float(frame / 4));
            if (frame >= 8)
                Draw2D::quad({float(kW) / 2 - 20 + float(frame), float(kH) / 2 - 5, 40, 10},
                             Color(1.0f, 1.0f, 0.0f, 0.5f));
            else
                Draw2D::quad({0, 0, 1, 1}, Color(0, 0, 0, 0));  // same count, nothing drawn
        }
    };
    std::vector<std::vector<uint8_t>> frames[2];
    int small = 0;
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        TearDown();
        SetUp();
        keptViewStage(cached);
        MeshRenderer* turning = shape({0, 0.5f, 0}, box(Vec3(1.6f, 0.6f, 0.9f), Color::red()));
        auto* gui = SceneObject::create("Gui")->addComponent<Gui>();
        for (int i = 0; i < 14; ++i) {
            gui->frame = i;
            turning->transform().setEulerAngles({0, 9.0f * float(i), 0});
            frame();
            frames[cached ? 0 : 1].push_back(mPixels);
            if (cached && Renderer::stats().uiBlendedPixels < 0.25 * kW * kH) ++small;
        }
    }
    EXPECT_GE(small, 6);
    expectSameFrames(frames[0], frames[1]);
}

// Once drawn, a static mesh and a texture live only in GL; their arrays come
// back unchanged on demand and before the backend goes, so a new backend
// draws them again.
TEST_F(GlRender, DrawnMeshesAndTexturesKeepOnlyTheGlCopyAndComeBackWhole) {
    camera({0, 0, -3}, {0, 0, 0});
    std::shared_ptr<Mesh> mesh = box(Vec3(1.0f), Color::red());
    const std::vector<Vec3> positions = mesh->positions;
    const std::vector<uint32_t> triangles = mesh->triangles;
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
    std::shared_ptr<Texture> tex = Texture::fromPixels(4, 4, px.data());
    auto mat = Material::make(Material::Shader::Unlit);
    mat->texture = tex;
    MeshRenderer* r = shape({0, 0, 0}, mesh, mat);
    frame();
    const Px drawn = at(kW / 2, kH / 2);
    EXPECT_TRUE(mesh->cpuCopyDropped());
    EXPECT_TRUE(mesh->positions.empty());
    EXPECT_EQ(mesh->vertexCount(), positions.size());
    EXPECT_EQ(mesh->triangleCount(), triangles.size() / 3);
    EXPECT_TRUE(tex->pixelsDropped());
    EXPECT_TRUE(tex->pixels().empty());

    ASSERT_TRUE(mesh->ensureCpuCopy());
    EXPECT_EQ(mesh->positions, positions);
    EXPECT_EQ(mesh->triangles, triangles);
    ASSERT_EQ(mesh->colors.size(), positions.size());
    EXPECT_EQ(mesh->colors[0], Color::red());
    ASSERT_TRUE(tex->ensurePixels());
    EXPECT_EQ(tex->pixels(), px);

    // Dropped again by the next draw; a new backend gets them back from the old one.
    mesh->markChanged();
    frame();
    EXPECT_TRUE(mesh->cpuCopyDropped());
    render::shutdown();
    EXPECT_FALSE(mesh->cpuCopyDropped());
    EXPECT_EQ(mesh->positions, positions);
    EXPECT_EQ(tex->pixels(), px);
    ASSERT_TRUE(render::install(true, kW, kH));
    frame();
    const Px again = at(kW / 2, kH / 2);
    EXPECT_EQ(again.r, drawn.r);
    EXPECT_EQ(again.g, drawn.g);
    EXPECT_EQ(again.b, drawn.b);
    EXPECT_GT(again.sum(), 0);
    (void)r;
}
