// A skinned figure drawn by Mesa's software OpenGL (SDL's offscreen EGL
// driver): its vertices follow their bones on the GPU, in colour and shadow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/skinned_model.h"
#include "engine/startup/startup.h"
#include "gltf_fixture.h"
#include "tests/support/gl_drivers.h"

using namespace eng;

namespace {
// A small image keeps software drawing quick. Tests find pixels by projecting world points, so
// they do not depend on these numbers directly.
constexpr int kW = 160, kH = 120;
// Set once for the whole suite. SetUp and TearDown both read it, so a machine without a context
// skips the tests instead of failing them.
bool gHaveGl = false;
}  // namespace

// Draws a two-bone figure with real OpenGL and checks single pixels of the result. The window is
// opened once for the suite, while engine, renderer, camera and figure are built anew for each
// test. A test changes the figure's pose, calls updatePalette() to turn it into skin matrices,
// draws with frame(), and then asks redAt() what is visible at a world position.
class SkinnedGl : public ::testing::Test {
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
        auto* c = SceneObject::create("Camera");
        // Half a metre up, midway between the two boxes, and 4 m back along the default +z view,
        // so both boxes and their moved places fit in the image.
        c->transform().setPosition(Vec3(0.0f, 0.5f, -4.0f));
        mCam = c->addComponent<Camera>();
        // Black gives a red value near 0 wherever nothing is drawn, which is what the checks below
        // 30 look for.
        mCam->clearColor = Color::black();
        // Two boxes, "root" at the origin and "arm" a metre above (see gltf_fixture.h).
        mModel = SkinnedModel::fromGltfText(gltf_fixture::text(), "fixture");
        ASSERT_FALSE(mModel->empty());
        auto* f = SceneObject::create("Figure");
        mFigure = f->addComponent<SkinnedMeshRenderer>();
        mFigure->setModel(mModel);
        auto mat = std::make_shared<Material>();
        // Unlit, so the red channel comes straight from the colour, 1.0 or about 255, whatever the
        // light. Double-sided, so the checks do not hinge on triangle winding.
        mat->shader = Material::Shader::Unlit;
        mat->color = Color(1.0f, 0.2f, 0.1f);
        mat->doubleSided = true;
        mFigure->material = mat;
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp. In that case neither engine nor
        // renderer was started, so there is nothing to stop.
        if (!gHaveGl) return;
        Engine::shutdown();
        render::shutdown();
    }
    // Draws one frame and copies its image into mPixels, so later redAt() calls refer to this
    // frame until the next call.
    void frame() {
        Engine::runFrame(1.0f / 60.0f);
        ASSERT_TRUE(Renderer::readPixels(mPixels, mW, mH));
    }
    // Projects the point with the camera's current transform and returns the red byte, 0 to 255,
    // or -1 for a point outside the image. There are four bytes per pixel with red first: pixel
    // (80, 60) in a 160-wide image starts at (60 * 160 + 80) * 4 = 38720.
    int redAt(const Vec3& world) const {
        const Vec3 s = mCam->worldToScreenPoint(world);
        const int x = int(s.x), y = int(s.y);
        if (x < 0 || y < 0 || x >= mW || y >= mH) return -1;
        return mPixels[(size_t(y) * mW + x) * 4];
    }
    Camera* mCam = nullptr;
    SkinnedMeshRenderer* mFigure = nullptr;
    std::shared_ptr<SkinnedModel> mModel;
    std::vector<uint8_t> mPixels;
    int mW = 0, mH = 0;
};

TEST_F(SkinnedGl, VerticesFollowTheirBones) {
    frame();
    EXPECT_GT(redAt({0.0f, 1.0f, 0.0f}), 200) << "arm box at rest";
    EXPECT_GT(redAt({0.0f, 0.0f, 0.0f}), 200) << "root box";
    // Dark before the move, so that the bright pixel found here later must come from the moved
    // arm.
    EXPECT_LT(redAt({0.9f, 1.0f, 0.0f}), 30);
    // Both boxes belong to one mesh, so the figure is a single draw however many bones it has.
    EXPECT_EQ(Renderer::stats().drawCalls, 1);

    // Move the arm bone 0.9 m to the right: only its box goes with it.
    mFigure->pose()[1].t.x += 0.9f;
    mFigure->updatePalette();
    frame();
    EXPECT_LT(redAt({0.0f, 1.0f, 0.0f}), 30) << "the arm box left its rest place";
    EXPECT_GT(redAt({0.9f, 1.0f, 0.0f}), 200) << "and is drawn where its bone is";
    EXPECT_GT(redAt({0.0f, 0.0f, 0.0f}), 200) << "the root box stays";

    // Turning the root bone carries the arm (its child) round with it.
    mFigure->resetPose();
    // The arm sits 1 m above the root, so a quarter turn about z swings it to 1 m beside it, at
    // height 0. Only the root's own pose is changed.
    mFigure->pose()[0].r = angleAxis(-90.0f, Vec3(0, 0, 1));
    mFigure->updatePalette();
    frame();
    // Column 3 of the joint matrix is the joint's position. Reading it there lets the pixel check
    // follow the side to which the arm really went.
    const Vec3 armNow = Vec3(mFigure->jointMatrix(1)[3]);
    EXPECT_NEAR(std::abs(armNow.x), 1.0f, 1e-4f);
    EXPECT_GT(redAt(armNow), 200);
    EXPECT_LT(redAt({0.0f, 1.0f, 0.0f}), 30);
}

TEST_F(SkinnedGl, ShadowFollowsThePose) {
    // A lit floor under the figure, the sun straight above: the arm's shadow moves with its bone.
    auto* sun = SceneObject::create("Sun");
    // A pitch of 90 degrees turns the forward axis, +z, straight down. The camera below uses the
    // same angles to look at the floor.
    sun->transform().setEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
    auto* l = sun->addComponent<Light>();
    l->shadows = ShadowType::Hard;
    l->shadowStrength = 1.0f;
    auto* floor = SceneObject::create("Floor");
    floor->transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    MeshBuilder b;
    b.addBox(Vec3(0.0f), Vec3(8.0f, 0.02f, 8.0f));
    auto* fr = floor->addComponent<MeshRenderer>();
    fr->mesh = b.build();
    // Look down at the floor from above.
    mCam->transform().setPosition(Vec3(0.0f, 6.0f, 0.0f));
    mCam->transform().setEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
    mFigure->pose()[1].t.x += 1.5f;
    mFigure->updatePalette();
    frame();
    // The floor's top is at -0.5 + 0.02 / 2 = -0.49. This point lies well away from both boxes and
    // their shadows.
    const int lit = redAt({-1.5f, -0.49f, 1.5f});
    // Straight under the arm, whose box spans x = 1.25 to 1.75. The line of sight from the camera
    // at (0, 6, 0) is at x = 1.21 when it passes the box's underside at height 0.75, so it runs
    // just beside the box and reaches the shadowed floor.
    const int shaded = redAt({1.5f, -0.49f, 0.0f});
    EXPECT_GT(redAt({1.5f, 0.5f, 0.0f}), 0);
    // The two floor points are compared with each other, so the test does not depend on the exact
    // brightness of the lit floor.
    EXPECT_GT(lit, shaded + 40) << "lit floor " << lit << ", under the moved arm " << shaded;
}
