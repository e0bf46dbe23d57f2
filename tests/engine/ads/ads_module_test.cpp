// The installed advertising module: callbacks inside the frame loop, the video
// drawn over the game's UI, blocking it, with a Skip button that can be clicked.
#include "engine/ads/ads_module.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ads/ad_overlay.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_module.h"

using namespace eng;
using namespace eng::ads;

namespace {

class AdModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        Engine::shutdown();
        Engine::init();
        Random::seed(3);
        ui::install();
        ui::setScreenSizeOverride({1280, 720});
        // The feed reads the two members each time it is asked, so tests move and press the mouse
        // by setting them between frames.
        ui::EventSystem::setFeed([this](std::vector<ui::PointerInput>& out) {
            out.push_back({ui::kMousePointerId, pointer, pointerDown});
        });
        ads::install();
        service().initialize("kerbline-test", false);
    }
    void TearDown() override {
        ads::shutdown();
        ui::shutdown();
        ui::setScreenSizeOverride({0, 0});
        Engine::shutdown();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Engine::runFrame(1.0f / 60.0f);
    }
    void waitReady(const char* id) {
        // 400 frames are about 6.7 s, well past the 1 to 3 s a placement takes to become ready.
        for (int i = 0; i < 400 && !service().isReady(id); ++i) frames(1);
        ASSERT_TRUE(service().isReady(id));
    }
    Vec2 pointer{0.0f};
    bool pointerDown = false;
};

// Notes which phase of the frame is running.
struct PhaseProbe : Component {
    static inline long long updatedFrame = -1, lateFrame = -1;
    void update() override { updatedFrame = Time::frameCount(); }
    void lateUpdate() override { lateFrame = Time::frameCount(); }
};

TEST_F(AdModuleTest, CallbackArrivesOnceInsideTheFrameLoop) {
    SceneObject::create("Probe")->addComponent<PhaseProbe>();
    waitReady("video");
    int calls = 0;
    bool afterUpdateBeforeLate = false;
    ASSERT_TRUE(service().show("video", [&](ShowResult r) {
        ++calls;
        EXPECT_EQ(r, ShowResult::Finished);
        long long f = Time::frameCount();
        // The probe's update has run in this frame and its lateUpdate last ran in an earlier one,
        // so the callback falls between the two phases.
        afterUpdateBeforeLate = PhaseProbe::updatedFrame == f && PhaseProbe::lateFrame < f;
    }));
    // The 5 s video takes 300 frames; five more leave room for a late or second callback to show
    // up.
    frames(5 * 60 + 5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(afterUpdateBeforeLate);
    EXPECT_FALSE(service().isShowing());
}

TEST_F(AdModuleTest, VideoBlocksTheUiBelowAndItsSkipButtonClicks) {
    waitReady("video");
    std::vector<ShowResult> results;
    ASSERT_TRUE(service().show("video", [&](ShowResult r) { results.push_back(r); }));
    frames(1);
    ui::Graphic* top = ui::EventSystem::raycast({640, 360});
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->sceneObject().name(), "Blocker");

    // Press and release over Skip (overlay rectangles are top-left based).
    OverlayLayout l = overlayLayout(service(), 1280, 720);
    // The overlay counts y from the top and the pointer from the bottom, so the button's centre is
    // flipped: with y 20 and h 40 the pointer goes to 720 - 40 = 680.
    pointer = {l.skip.x + l.skip.w * 0.5f, 720.0f - (l.skip.y + l.skip.h * 0.5f)};
    frames(1);
    // Press and release each get their own frame, because the feed reports only the state of the
    // moment and a change undone before the next frame would go unseen.
    pointerDown = true;
    frames(1);
    pointerDown = false;
    frames(1);
    EXPECT_FALSE(service().isShowing());
    // The click closes the video, but the result comes with an update of the service, hence the
    // extra frames.
    frames(2);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
    EXPECT_EQ(ui::EventSystem::raycast({640, 360}), nullptr);
}

TEST(AdOverlayLayout, BannerSitsAtTopCentre) {
    AdService s;
    s.setBannerPosition(BannerPosition::TopCenter);
    // The layout is available without initialising the service or readying a banner; the banner's
    // centre must fall at 1280 / 2 = 640.
    OverlayLayout l = overlayLayout(s, 1280, 720);
    EXPECT_FLOAT_EQ(l.banner.y, 0.0f);
    EXPECT_FLOAT_EQ(l.banner.x + l.banner.w * 0.5f, 640.0f);
    EXPECT_LT(l.banner.h, 100.0f);
}

}  // namespace
