// The render components and the null backend, without a display.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/detail/backend.h"
#include "engine/render/draw2d.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"
#include "engine/render/texture.h"

using namespace eng;

// Each test gets a fresh engine on a 320 x 240 null backend, builds a small scene by hand or from
// JSON, and reads the outcome from the counters in Renderer::stats(), the gathered draw lists or
// the loaded objects. Set-up starts the engine before it installs the renderer. Tear-down stops
// the engine first, so the components go while the renderer is still there, and then clears the
// resource cache, so a test that points the search path at its own folder leaves nothing loaded
// for the next one.
class NullRender : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clearKept();
        Resources::setSearchPaths({KERBLINE_ASSET_DIR});
        Engine::init();
        render::install(false, 320, 240);
    }
    void TearDown() override {
        Engine::shutdown();
        render::shutdown();
        Resources::clear();
    }
    // Each call builds its own mesh, a box of side 1 centred on the object, and leaves the
    // material unset. The returned renderer belongs to the scene object, so callers use the
    // pointer and do not free it.
    MeshRenderer* boxAt(const Vec3& p) {
        auto* o = SceneObject::create("Box");
        o->transform().setPosition(p);
        auto* r = o->addComponent<MeshRenderer>();
        MeshBuilder b;
        b.addBox(Vec3(0.0f), Vec3(1.0f));
        r->mesh = b.build();
        return r;
    }
    // The camera keeps its default pose, at the origin looking along +z, and its default lens. The
    // distances in the culling tests rely on both.
    Camera* camera() {
        auto* o = SceneObject::create("Camera");
        return o->addComponent<Camera>();
    }
};

TEST_F(NullRender, DemoSceneRunsHeadless) {
    ASSERT_TRUE(SceneManager::loadNow("Demo"));
    // Half a second of simulated time, so that the particle systems have emitted something by the
    // time the counters are read. The counters describe the last frame.
    for (int i = 0; i < 30; ++i) Engine::runFrame(1.0f / 60.0f);
    const RenderStats& s = Renderer::stats();
    EXPECT_EQ(Renderer::backend(), Renderer::Backend::Null);
    EXPECT_GT(s.visibleRenderers, 2);
    EXPECT_GT(s.particles, 0);
    EXPECT_EQ(s.flares, 1);
    EXPECT_EQ(RenderSettings::get().shadowCascades, 2);  // from the scene's settings
    EXPECT_TRUE(RenderSettings::get().fog);
    std::vector<uint8_t> px;
    int w, h;
    // The null backend has no image to read back, so the call must report failure instead of
    // handing out an empty picture as a success.
    EXPECT_FALSE(Renderer::readPixels(px, w, h));
}

TEST_F(NullRender, FrustumCullsWhatTheCameraCannotSee) {
    camera();  // at the origin looking along +z
    boxAt({0, 0, 10});
    boxAt({0, 0, -10});   // behind
    boxAt({500, 0, 10});  // far to the side
    boxAt({0, 0, 2000});  // beyond the far plane
    Engine::runFrame(1.0f / 60.0f);
    EXPECT_EQ(Renderer::stats().visibleRenderers, 1);
    // One visible and three culled account for all four boxes, so a renderer that was dropped
    // without being counted would show up here.
    EXPECT_EQ(Renderer::stats().culledRenderers, 3);
}

TEST_F(NullRender, RenderersUnderAPixelAreSkippedWithTheirShadows) {
    // 320 x 240 at 60 degrees: a unit box (bounding radius 0.87) is one pixel
    // in radius at about 180 m.
    camera();
    MeshRenderer* near = boxAt({0, 0, 150});
    MeshRenderer* far = boxAt({0, 0, 300});
    MeshRenderer* big = boxAt({5, 0, 300});
    // Scaling by 10 makes the radius 8.7, about 6 pixels at 300 m. The box must stay in although
    // an unscaled one at that distance goes, so the test has to use the world-space size, not the
    // mesh's own.
    big->transform().setLocalScale(Vec3(10.0f));
    // The distance to this box's centre is zero, where a size divided by distance has no meaning.
    // It must still count as large enough to cast a shadow.
    MeshRenderer* around = boxAt({0, 0, 0});  // the camera inside its bounds
    around->transform().setLocalScale(Vec3(0.1f, 0.1f, 0.1f));
    render_detail::SceneList list;
    // The lists are gathered directly, with no frame run, because the stats give counts and this
    // test must know which renderer was kept. The image size is an argument, so it can be changed
    // without installing the renderer again.
    render_detail::gatherScene(list, 320, 240);
    auto has = [](const std::vector<render_detail::DrawItem>& v, const MeshRenderer* r) {
        return std::any_of(v.begin(), v.end(), [&](auto& d) { return d.renderer == r; });
    };
    EXPECT_TRUE(has(list.opaque, near));
    EXPECT_TRUE(has(list.opaque, big));
    EXPECT_FALSE(has(list.opaque, far));
    EXPECT_TRUE(has(list.casters, near));
    EXPECT_TRUE(has(list.casters, big));
    EXPECT_FALSE(has(list.casters, far));
    EXPECT_TRUE(has(list.casters, around));
    // At twice the height the same box is two pixels across: drawn again.
    render_detail::gatherScene(list, 640, 480);
    // At 480 rows the radius doubles to 360 / 300 = 1.2 pixels. The box was absent from the first
    // gather, so finding it here can only come from the second one.
    EXPECT_TRUE(has(list.opaque, far));
    EXPECT_TRUE(has(list.casters, far));
}

TEST_F(NullRender, DisabledRenderersAndInactiveObjectsAreNotDrawn) {
    camera();
    MeshRenderer* a = boxAt({0, 0, 10});
    MeshRenderer* b = boxAt({1, 0, 10});
    // Two different switches are covered: a is turned off as a component, b through its whole
    // object. Both boxes stand in plain view, so nothing but the switches can hide them.
    a->setEnabled(false);
    b->sceneObject().setActive(false);
    Engine::runFrame(1.0f / 60.0f);
    EXPECT_EQ(Renderer::stats().visibleRenderers, 0);
    a->setEnabled(true);
    Engine::runFrame(1.0f / 60.0f);
    // The count is 1 and not 2 because b's object is still inactive. Enabling a again takes effect
    // on the next frame.
    EXPECT_EQ(Renderer::stats().visibleRenderers, 1);
}

// Screen points are in pixels with y growing upwards, and z holds the distance ahead of the
// camera. No frame is run in this test, so the camera must work from its object's current
// transform and not from matrices stored at the last draw.
TEST_F(NullRender, CameraFollowsItsObjectInTheLeftHandedFrame) {
    Camera* c = camera();
    const Vec2 mid = Renderer::screenSize() * 0.5f;
    Vec3 ahead = c->worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(ahead.x, mid.x, 1e-3f);
    EXPECT_NEAR(ahead.y, mid.y, 1e-3f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    EXPECT_GT(c->worldToScreenPoint({3, 0, 10}).x, mid.x);  // +x is right
    EXPECT_GT(c->worldToScreenPoint({0, 3, 10}).y, mid.y);  // +y is up
    c->transform().setPosition({0, 0, 20});
    c->transform().setEulerAngles({0, 90, 0});  // now looking along +x
    // The camera now stands at (0, 0, 20) facing +x, so this point is straight ahead: mid-screen,
    // with depth 10 - 0 = 10.
    Vec3 p = c->worldToScreenPoint({10, 0, 20});
    EXPECT_NEAR(p.x, mid.x, 1e-3f);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
    // The way back from screen to world: the ray through the middle pixel must run along the view
    // direction, which is +x after the turn.
    Ray r = c->screenPointToRay(mid);
    EXPECT_NEAR(r.direction.x, 1.0f, 1e-4f);
}

TEST_F(NullRender, ComponentsReadTheirFieldsFromJson) {
    auto obj = nlohmann::json::parse(R"({"name":"Thing","components":[
        {"type":"Camera","fieldOfView":40,"near":1,"far":50,"clearColor":[1,0,0]},
        {"type":"Light","shadows":"hard","shadowResolution":"veryhigh","intensity":2},
        {"type":"MeshRenderer","castShadows":false,"material":{"shader":"additive","name":"glow"},
         "mesh":{"parts":[{"box":{}}]}}]})");
    // The parsed object is wrapped in a Model and instantiated, so the fields pass through the
    // same component reading that a model file would use.
    auto m = std::make_shared<Model>(nlohmann::json(obj));
    SceneObject* o = instantiate(*m);
    auto* cam = o->getComponent<Camera>();
    auto* light = o->getComponent<Light>();
    auto* mr = o->getComponent<MeshRenderer>();
    ASSERT_TRUE(cam && light && mr);
    EXPECT_EQ(cam->fieldOfView, 40.0f);
    // The JSON gives three channels; the missing alpha must come out as 1.
    EXPECT_EQ(cam->clearColor, Color(1, 0, 0, 1));
    EXPECT_EQ(light->shadows, ShadowType::Hard);
    EXPECT_EQ(Light::shadowMapSize(light->shadowResolution), 2048);
    EXPECT_FALSE(mr->castShadows);
    EXPECT_EQ(mr->material->shader, Material::Shader::Additive);
    EXPECT_EQ(mr->materialName(), "glow");
    // The empty "box" entry builds a box with default values. It has 24 vertices, four for each of
    // six faces, because corners are not shared between faces with different normals.
    EXPECT_EQ(mr->mesh->vertexCount(), 24u);
    // A copy shares the mesh and material (the game compares shared materials).
    SceneObject* copy = instantiate(*o);
    EXPECT_EQ(copy->getComponent<MeshRenderer>()->material, mr->material);
}

// Bad values are replaced one by one instead of failing the load: 3 cascades become 0, a distance
// of -5 becomes 60, an unknown shader becomes Lit, and a texture that cannot be found stays null.
// The log lines tell the author of the data what was replaced.
TEST_F(NullRender, BadSettingsAndMissingResourcesFallBackSafely) {
    RenderSettings::readFrom(nlohmann::json::parse(R"({"shadowCascades":3,"shadowDistance":-5})"));
    EXPECT_EQ(RenderSettings::get().shadowCascades, 0);
    EXPECT_EQ(RenderSettings::get().shadowDistance, 60.0f);
    EXPECT_TRUE(Log::contains("[render] shadowCascades must be 0 or 2"));
    auto mat = Material::fromJson(
        nlohmann::json::parse(R"({"shader":"glass","texture":"Textures/none"})"));
    EXPECT_EQ(mat->shader, Material::Shader::Lit);
    EXPECT_EQ(mat->texture, nullptr);
    EXPECT_TRUE(Log::contains("[render] unknown material shader 'glass'"));
    EXPECT_EQ(Texture::loadPng("/nonexistent/file.png"), nullptr);
}

TEST_F(NullRender, PngTexturesLoadWithRowsBottomToTop) {
    auto dir = std::filesystem::temp_directory_path() / "kl_render_png";
    std::filesystem::create_directories(dir / "Textures");
    // 1x2 image: top row red, bottom row blue (file order is top to bottom).
    const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    // One pixel wide and two high with four channels, so a row, and the stride given last, is 4
    // bytes.
    ASSERT_TRUE(stbi_write_png((dir / "Textures" / "rb.png").string().c_str(), 1, 2, 4, px, 4));
    // Replaces the asset folder set by the fixture. The resource name below is relative to this
    // folder and carries no extension.
    Resources::setSearchPaths({dir});
    auto t = Resources::load<Texture>("Textures/rb");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 1);
    EXPECT_EQ(t->height(), 2);
    // Byte 2 is the blue channel of row 0, and byte 4 is the red channel of row 1, since a row is
    // 4 bytes long. Without the flip both bytes would be 0.
    EXPECT_EQ(t->pixels()[2], 255);  // row 0 (bottom) is blue
    EXPECT_EQ(t->pixels()[4], 255);  // row 1 (top) is red
    std::filesystem::remove_all(dir);
}

TEST_F(NullRender, Draw2DQueueIsKeptForTheFrameAndClearedAfter) {
    // Queues one plain quad and one glyph quad each time the engine calls onGui, which gives a
    // known count of two per frame. The glyph has no texture, which must not stop it from being
    // queued.
    struct Queuer : Component {
        void onGui() override {
            Draw2D::quad({10, 10, 20, 20}, Color::red());
            Draw2D::glyphQuad({0, 0, 8, 8}, Color::white(), nullptr, {0, 0, 1, 1});
        }
    };
    auto* o = SceneObject::create("Gui");
    auto* q = o->addComponent<Queuer>();
    Engine::runFrame(1.0f / 60.0f);
    // The queue can still be read after the frame has been drawn, so it is not emptied at the end
    // of runFrame.
    EXPECT_EQ(Draw2D::queuedCount(), 2);
    EXPECT_EQ(Renderer::stats().quads2d, 2);
    EXPECT_EQ(Draw2D::screenSize(), Vec2(320, 240));
    q->setEnabled(false);
    Engine::runFrame(1.0f / 60.0f);
    // With the component disabled nothing new is queued, so 0 shows that the two quads from the
    // frame before were dropped. A queue that carried over would still hold 2.
    EXPECT_EQ(Draw2D::queuedCount(), 0);
}

TEST_F(NullRender, StaticPiecesMergeIntoOneRendererPerMaterial) {
    camera();
    auto* root = SceneObject::create("Block");
    root->transform().setPosition({0, 0, 20});
    auto road = Material::make(Material::Shader::Lit, Color::white(), nullptr, "road1Mat");
    for (int i = 0; i < 4; ++i) {
        auto* piece = SceneObject::create("Piece", root);
        piece->transform().setLocalPosition({float(i) * 2.0f, 0, 0});
        auto* r = piece->addComponent<MeshRenderer>();
        MeshBuilder b;
        b.addBox(Vec3(0.0f), Vec3(1.0f));
        r->mesh = b.build();
        // Three pieces share one material object and form a group. The fourth has none and is
        // alone in its group, so there is nothing to merge it with.
        r->material = i < 3 ? road : nullptr;  // three road pieces, one default
    }
    // The result is 1 because one merged renderer is made. The lone piece does not count.
    EXPECT_EQ(StaticBatch::combine(*root), 1);
    Engine::runFrame(1.0f / 60.0f);
    EXPECT_EQ(Renderer::stats().visibleRenderers, 2);  // merged road + the lone piece
    auto* merged = root->findChild("Combined")->getComponent<MeshRenderer>();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->materialName(), "road1Mat");
    // Three boxes of 24 vertices each.
    EXPECT_EQ(merged->mesh->vertexCount(), 72u);
    // The merged pieces stand at x = 0, 2 and 4, so the centre is 2. The z of 20 comes from the
    // root: it must be applied exactly once, neither lost nor added both to the vertices and to
    // the object.
    EXPECT_NEAR(merged->worldBounds().center.x, 2.0f, 1e-4f);
    EXPECT_NEAR(merged->worldBounds().center.z, 20.0f, 1e-4f);
}

TEST_F(NullRender, MaterialFilesAreSharedResourcesNamedByTheirPath) {
    auto dir = std::filesystem::temp_directory_path() / "kl_render_mat";
    std::filesystem::create_directories(dir / "Materials");
    {
        // The inner block closes the stream, so the text is on disk before the material is loaded.
        std::ofstream f(dir / "Materials" / "road1Mat.json");
        f << R"({"type":"material","shader":"transparent","color":[0,0,0,0.5],"texture":"Textures/checker"})";
    }
    Resources::setSearchPaths({dir});
    auto a = Resources::load<Material>("Materials/road1Mat");
    ASSERT_TRUE(a);
    // The file holds no name, so the material takes the last part of its path. Code that looks at
    // material names depends on this.
    EXPECT_EQ(a->name, "road1Mat");
    EXPECT_EQ(a->shader, Material::Shader::Transparent);
    EXPECT_EQ(a->color.a, 0.5f);
    ASSERT_TRUE(a->texture);  // made in code
    EXPECT_EQ(a->texture->width(), 64);
    auto obj = nlohmann::json::parse(R"({"name":"Piece","components":[
        {"type":"MeshRenderer","material":"Materials/road1Mat","mesh":{"parts":[{"plane":{}}]}}]})");
    SceneObject* o = instantiate(Model(obj));
    EXPECT_EQ(o->getComponent<MeshRenderer>()->material, a);  // the same shared material
    std::filesystem::remove_all(dir);
}
