// The --dev extras: physics debug drawing reaches colliders, trigger zones,
// wheels and the road, and draws nothing while the debug lines are off; the
// engine's frame timings are measured only while asked for.
#include "game/devtools/dev_tools.h"

#include "devtools_fixture.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/debug_lines.h"
#include "game/devtools/debug_draw.h"
#include "game/devtools/frame_graph.h"

namespace game::test {
namespace {

class DevToolsTest : public DevtoolsTest {
  protected:
    void TearDown() override {
        DevTools::Shutdown();
        eng::DebugLines::setEnabled(false);
        DevtoolsTest::TearDown();
    }
    // Lines DebugDraw queues this frame (the queue is cleared after every frame).
    static int drawn(const eng::Vec3& focus = eng::Vec3(0.0f), float radius = 250.0f) {
        const int before = eng::DebugLines::queuedCount();
        const int n = DebugDraw::drawWorld(focus, radius);
        EXPECT_EQ(eng::DebugLines::queuedCount() - before, n);
        return n;
    }
};

TEST_F(DevToolsTest, DebugDrawingCoversEachKindAndNothingWhenOff) {
    eng::DebugLines::setEnabled(true);
    ground(50.0f, 50.0f);
    steps(1);
    const int groundLines = drawn();
    EXPECT_EQ(groundLines, 12) << "one box, twelve edges";

    auto* zone = eng::SceneObject::create("zone");
    zone->transform().setPosition({0, 2, 10});
    zone->addComponent<eng::SphereCollider>()->setIsTrigger(true);
    steps(1);
    EXPECT_EQ(drawn(), groundLines + 3 * 16) << "three circles for a sphere";

    straightTrack(100.0f);
    const int withRoad = drawn();
    EXPECT_GT(withRoad, groundLines + 48 + 40) << "the spline, one segment every 2 m";

    PlayerCar* car = readyCar();
    ASSERT_TRUE(car);
    steps(1);
    // The car's box, and per wheel its ray plus a cross and a normal where it meets the ground.
    EXPECT_GE(drawn() - withRoad, 12 + 4 * (1 + 4));
    EXPECT_EQ(drawn(eng::Vec3(0, 0, 5000.0f), 50.0f), 0) << "nothing near a far focus";

    eng::DebugLines::setEnabled(false);
    EXPECT_EQ(drawn(), 0);
}

TEST_F(DevToolsTest, FrameTimingsOnlyWhileTheGraphIsOn) {
    eng::Engine::setTimingEnabled(false);
    steps(3);
    EXPECT_EQ(eng::Engine::lastFrameTimings().totalMs, 0.0f);

    DevTools::Install();
    eng::input::injectKeyDown("F4");
    steps(1);
    eng::input::injectKeyUp("F4");
    EXPECT_TRUE(DevTools::FrameGraphOn());
    EXPECT_TRUE(eng::Engine::timingEnabled());
    ground();
    readyCar();
    steps(5);
    const eng::FrameTimings& t = eng::Engine::lastFrameTimings();
    EXPECT_EQ(t.steps, 1);
    EXPECT_GT(t.totalMs, 0.0f);
    EXPECT_GT(t.fixedUpdateMs + t.physicsMs, 0.0f);
    EXPECT_LE(t.fixedUpdateMs + t.physicsMs + t.updateMs + t.drawMs, t.totalMs);

    eng::input::injectKeyDown("F4");
    steps(1);
    EXPECT_FALSE(DevTools::FrameGraphOn());
    EXPECT_FALSE(eng::Engine::timingEnabled());
    EXPECT_EQ(eng::Engine::lastFrameTimings().totalMs, 0.0f);
}

TEST(FrameGraphSamples, MeanOfTheLastFramesOverTheRing) {
    FrameGraph g;
    for (int i = 0; i < FrameGraph::kFrames + 10; ++i) {
        eng::FrameTimings t;
        t.drawMs = static_cast<float>(i);
        t.steps = 1;
        g.record(t, 16.0f);
    }
    EXPECT_EQ(g.count(), FrameGraph::kFrames);
    float frame = 0.0f;
    const eng::FrameTimings m = g.mean(4, &frame);
    const float last = static_cast<float>(FrameGraph::kFrames + 9);
    EXPECT_FLOAT_EQ(m.drawMs, last - 1.5f);  // mean of the newest four
    EXPECT_EQ(m.steps, 4);
    EXPECT_FLOAT_EQ(frame, 16.0f);
}

}  // namespace
}  // namespace game::test
