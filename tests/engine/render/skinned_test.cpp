// Skinned models without a display: glTF loading (and its refusals), clip
// sampling, the animation player and the renderer's pose and bounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/skinned_model.h"
#include "gltf_fixture.h"

using namespace eng;

namespace {
// An empty model is a real object with a real but empty mesh, never a null pointer, so callers can
// use it without a check. The two pointer tests are ASSERTs because the lines after them
// dereference what they test.
void expectEmpty(const std::shared_ptr<SkinnedModel>& m) {
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->mesh, nullptr);
    EXPECT_TRUE(m->empty());
    EXPECT_TRUE(m->mesh->positions.empty());
    EXPECT_TRUE(m->skeleton.empty());
    EXPECT_TRUE(m->clips.empty());
    EXPECT_TRUE(m->joints.empty());
}
}  // namespace

// Runs the skinning path on the null backend: glTF text becomes a SkinnedModel, clips write joint
// poses, and the renderer turns poses into matrices and bounds. Some tests load from text in
// memory; others write a file into the test's own folder, which is also the resource search path,
// and load it by name. Log lines are kept from a clean start for each test, since several checks
// count them exactly.
class Skinned : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clearKept();
        Resources::setSearchPaths({mDir});
        Engine::init();
        render::install(false, 320, 240);
    }
    void TearDown() override {
        Engine::shutdown();
        render::shutdown();
        Resources::clear();
        // With an error_code, remove_all reports a problem there instead of throwing, so a failed
        // clean-up does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    // Puts the file where the resource name "Figures/<name>" finds it; the caller adds the
    // extension here and leaves it out when loading. The stream is a temporary that closes at the
    // end of its statement, so the text is on disk before the path is returned.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(mDir / "Figures");
        auto p = mDir / "Figures" / name;
        std::ofstream(p) << text;
        return p;
    }
    // One folder per test process: ctest runs the cases of this file side by side.
    std::filesystem::path mDir =
        std::filesystem::temp_directory_path() / ("kl_skinned_test_" + std::to_string(::getpid()));
};

TEST_F(Skinned, LoadsMeshSkeletonAndClipMirroredIntoTheEngineFrame) {
    auto m = SkinnedModel::fromGltfText(gltf_fixture::text(), "fixture");
    ASSERT_FALSE(m->empty());
    // A sound file must load without a single render message. The fault test below relies on the
    // opposite, one line per fault.
    EXPECT_EQ(Log::count("[render]"), 0);
    // Two boxes of 8 shared corners and 12 triangles each.
    EXPECT_EQ(m->mesh->vertexCount(), 16u);
    EXPECT_EQ(m->mesh->triangleCount(), 24u);
    ASSERT_EQ(m->skeleton.size(), 2u);
    EXPECT_EQ(m->skeleton[0].name, "root");
    EXPECT_EQ(m->skeleton[1].name, "arm");
    EXPECT_EQ(m->skeleton[1].parent, 0);
    ASSERT_EQ(m->joints.size(), 16u);
    EXPECT_EQ(m->joints[0].x, 0);
    // Vertex 8 is the first corner of the second box, which is bound to the arm.
    EXPECT_EQ(m->joints[8].x, 1);
    // glTF +x is the engine's -x: the first corner (-0.25, -0.25, -0.25) lands at x = +0.25.
    EXPECT_FLOAT_EQ(m->mesh->positions[0].x, 0.25f);
    const AnimationClip* swing = m->findClip("swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_FLOAT_EQ(swing->length, 1.0f);

    // Rest pose: every skin matrix is the identity.
    std::vector<JointPose> pose;
    m->restPose(pose);
    // computePalette() writes through plain pointers, so both arrays need room for one matrix per
    // joint, here two.
    std::vector<Mat4> jointM(2), pal(2);
    m->computePalette(pose.data(), jointM.data(), pal.data());
    for (const Mat4& p : pal)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(p[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
    // Half way the arm joint has moved 0.5 m along glTF +x, the engine's -x.
    swing->sample(0.5f, pose.data(), pose.size());
    // The clip takes the joint 1 m in 1 s, so half of it gives 0.5 m. The height of 1 m must
    // survive, since it is part of the joint's rest position.
    EXPECT_NEAR(pose[1].t.x, -0.5f, 1e-5f);
    EXPECT_NEAR(pose[1].t.y, 1.0f, 1e-5f);
    m->computePalette(pose.data(), jointM.data(), pal.data());
    const Vec3 armVertex = Vec3(pal[1] * Vec4(m->mesh->positions[8], 1.0f));
    // The matrices are applied to one vertex of each box: the arm's corner moves by the same 0.5
    // m, and the root's stays where it was.
    EXPECT_NEAR(armVertex.x, m->mesh->positions[8].x - 0.5f, 1e-5f);
    const Vec3 rootVertex = Vec3(pal[0] * Vec4(m->mesh->positions[0], 1.0f));
    EXPECT_NEAR(rootVertex.x, m->mesh->positions[0].x, 1e-5f);
    // Past the end the last key holds.
    swing->sample(7.0f, pose.data(), pose.size());
    // Sampling clamps and does not wrap; looping is the work of AnimationPlayer, which hands in a
    // time already inside the clip.
    EXPECT_NEAR(pose[1].t.x, -1.0f, 1e-5f);
}

TEST_F(Skinned, LoadingFaultsLogOneLineAndLeaveAnEmptyModel) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;  // in the log line
    };
    gltf_fixture::Faults shortBuf, badJoint, tooMany, badIndex;
    shortBuf.shortBuffer = true;
    badJoint.jointIndex = 7;
    // The fixture has two joints of its own, so 31 extra ones make 33, one more than the limit of
    // 32. The message checked below quotes both numbers.
    tooMany.extraJoints = SkinnedModel::kMaxJoints - 1;
    badIndex.badIndex = true;
    const Case cases[] = {
        {"not JSON", "{ this is not", "parse error"},
        {"no mesh", R"({"asset":{"version":"2.0"}})", "no mesh node"},
        {"buffer too short", gltf_fixture::text(shortBuf), "past the end of its buffer"},
        {"joint past the skin", gltf_fixture::text(badJoint), "joint index past the skin"},
        {"too many joints", gltf_fixture::text(tooMany), "33 joints, at most 32"},
        {"index past the vertices", gltf_fixture::text(badIndex),
         "triangle index past the vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::clearKept();
        auto m = SkinnedModel::fromGltfText(c.text, "figure");
        expectEmpty(m);
        // Equal counts of 1 for the narrow and the wide prefix mean that the glTF line is the only
        // render message, so one fault is not reported twice.
        EXPECT_EQ(Log::count("[render] glTF"), 1);
        EXPECT_EQ(Log::count("[render]"), 1);
        EXPECT_EQ(Log::count(c.reason), 1) << Log::lastLines(1).at(0);
    }
    // A missing file, directly and through a renderer's stored model path.
    Log::clearKept();
    expectEmpty(SkinnedModel::loadFile(mDir / "nowhere.gltf"));
    EXPECT_EQ(Log::count("[render] glTF"), 1);
    Log::clearKept();
    auto* r = SceneObject::create("Figure")->addComponent<SkinnedMeshRenderer>();
    // The stored path goes through Resources, unlike the direct loadFile() above. The renderer
    // must still end up with a usable empty model.
    r->read(nlohmann::json{{"model", "Figures/nowhere"}});
    expectEmpty(r->model());
    EXPECT_EQ(Log::count("nowhere"), 1);
    EXPECT_TRUE(r->palette().empty());
    // A damaged file found through Resources.
    write("broken.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [{\"mesh\": 5}]}");
    Log::clearKept();
    r->read(nlohmann::json{{"model", "Figures/broken"}});
    // The file is valid JSON, but its node names mesh 5 and there are no meshes. The renderer had
    // an empty model before, so the log checks below are what show that this file was read.
    expectEmpty(r->model());
    EXPECT_EQ(Log::count("[render] glTF"), 1);
    // Counts the whole log, not just render lines, so the resource loader must not add a message
    // of its own.
    EXPECT_EQ(Log::lastLines().size(), 1u);
    // An empty model draws nothing and frames run on.
    SceneObject::create("Camera")->addComponent<Camera>();
    // A camera was added first; without one, zero draw calls would say nothing about the empty
    // model.
    Engine::runFrame(1.0f / 60.0f);
    EXPECT_EQ(Renderer::stats().drawCalls, 0);
}

TEST_F(Skinned, PlayerLoopsTheClipAndPosesTheRendererThroughResources) {
    write("arm.gltf", gltf_fixture::text());
    auto* o = SceneObject::create("Figure");
    auto* r = o->addComponent<SkinnedMeshRenderer>();
    r->read(nlohmann::json{{"model", "Figures/arm"}});
    ASSERT_FALSE(r->model()->empty());
    auto* a = o->addComponent<AnimationPlayer>();
    // At half speed the clip time runs 0.5 s for each second of frames, so the one-second clip
    // takes two seconds to loop.
    a->read(nlohmann::json{{"clip", "swing"}, {"speed", 0.5}});
    SceneObject::create("Camera")->addComponent<Camera>()->transform().setPosition(
        Vec3(0, 0.5f, -5));
    // A frame of zero length lets the player start without moving its time, so the sums below
    // begin at exactly 0.
    Engine::runFrame(0.0f);  // start
    EXPECT_TRUE(a->isPlaying());
    for (int i = 0; i < 30; ++i) Engine::runFrame(1.0f / 30.0f);  // 1 s at half speed
    EXPECT_NEAR(a->time(), 0.5f, 1e-3f);
    EXPECT_NEAR(r->jointMatrix(1)[3].x, -0.5f, 1e-3f);
    EXPECT_EQ(Renderer::stats().drawCalls, 1);  // counted by the null backend, not skinned
    for (int i = 0; i < 45; ++i) Engine::runFrame(1.0f / 30.0f);  // 1.5 s more: wrapped to 0.25
    // 45 frames are 1.5 s, or 0.75 s of clip time: 0.5 + 0.75 = 1.25, which wraps to 0.25.
    EXPECT_NEAR(a->time(), 0.25f, 1e-3f);
    EXPECT_NEAR(r->jointMatrix(1)[3].x, -0.25f, 1e-3f);
    // Bounds follow the posed joints.
    const Bounds b = r->worldBounds();
    // The joint is at x = -0.25 and its box reaches 0.25 further, so the bounds must extend to
    // -0.5 or beyond. The top is the joint's height of 1 plus 0.25.
    EXPECT_LE(b.min().x, -0.25f - 0.25f);
    EXPECT_GE(b.max().y, 1.25f);
    // Hidden: the phase runs on, the pose stays.
    r->setEnabled(false);
    for (int i = 0; i < 15; ++i) Engine::runFrame(1.0f / 30.0f);
    // 15 frames add 0.25 s of clip time, from 0.25 to 0.5. The joint stays at -0.25 because posing
    // is skipped for a hidden renderer, while the kept time lets the figure come back in step.
    EXPECT_NEAR(a->time(), 0.5f, 1e-3f);
    EXPECT_NEAR(r->jointMatrix(1)[3].x, -0.25f, 1e-3f);
    EXPECT_EQ(Renderer::stats().drawCalls, 0);
    // A clip the model does not have stops the player with one line.
    Log::clearKept();
    // A failed play() does not leave the old clip running: it returns false and the player stops.
    EXPECT_FALSE(a->play("dance"));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(Log::count("dance"), 1);
}

TEST_F(Skinned, CopiedFiguresShareTheModelAndKeepTheirOwnPose) {
    write("arm.gltf", gltf_fixture::text());
    auto* o = SceneObject::create("Figure");
    auto* r = o->addComponent<SkinnedMeshRenderer>();
    r->read(nlohmann::json{{"model", "Figures/arm"}});
    r->pose()[1].t.x = -3.0f;
    r->updatePalette();
    SceneObject* copy = instantiate(*o);
    auto* rc = copy->getComponent<SkinnedMeshRenderer>();
    ASSERT_NE(rc, nullptr);
    // The same pointer, so mesh, skeleton and clips exist once however many figures are copied.
    EXPECT_EQ(rc->model(), r->model());
    // The copy starts from the original's current pose, not from the rest pose.
    EXPECT_NEAR(rc->jointMatrix(1)[3].x, -3.0f, 1e-5f);
    rc->resetPose();
    // The matrix is read straight after resetPose(), with no updatePalette() between, so
    // resetPose() has to bring the matrices up to date itself.
    EXPECT_NEAR(rc->jointMatrix(1)[3].x, 0.0f, 1e-5f);
    // The original keeps its -3, which shows that the two renderers hold separate poses and
    // matrices although they share the model.
    EXPECT_NEAR(r->jointMatrix(1)[3].x, -3.0f, 1e-5f);
}
