// The local advertising service: readiness, results, exactly-once callbacks
// and the off switch, driven by explicit updates.
#include "engine/ads/ad_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"

using namespace eng;
using namespace eng::ads;

namespace {

constexpr float kStep = 0.05f;

class AdServiceTest : public ::testing::Test {
  protected:
    // A fixed seed makes random delays repeat from run to run, and clearing the kept log lets
    // Log::contains see only messages of this test.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clearKept();
        Random::seed(7);
    }
    // Seconds of updates until `id` is ready (-1 if not within `limit`).
    static float timeUntilReady(AdService& s, const char* id, float limit = 10.0f) {
        // Tests before it updates, so a placement already ready gives 0. The updates move the
        // service on, so tests also call this to bring a placement to ready.
        for (float t = 0.0f; t <= limit; t += kStep) {
            if (s.isReady(id)) return t;
            s.update(kStep);
        }
        return -1.0f;
    }
    static void run(AdService& s, float seconds) {
        // Adding 0.05f over and over drifts, and the 1e-4 slack keeps a sum just under the target
        // from causing one more step: 5 s stays 100 steps.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) s.update(kStep);
    }
    AdService s;
    std::vector<ShowResult> results;
    FinishCallback record() {
        return [this](ShowResult r) { results.push_back(r); };
    }
};

TEST_F(AdServiceTest, PlacementsBecomeReadyOneToThreeSecondsAfterStartAndAfterEachShow) {
    EXPECT_FALSE(s.isReady("video"));
    s.update(5.0f);  // nothing counts before initialising
    EXPECT_FALSE(s.isReady("video"));
    s.initialize("kerbline-test", false);
    s.initializePlacements("kerbline-test", false);
    for (const char* id : {"video", "rewardedVideo", "menu1"}) {
        AdService fresh;
        fresh.initialize("kerbline-test", false);
        float t = timeUntilReady(fresh, id);
        SCOPED_TRACE(id);
        EXPECT_GE(t, 1.0f - kStep);
        EXPECT_LE(t, 3.0f + kStep);
    }
    ASSERT_GE(timeUntilReady(s, "video"), 0.0f);
    ASSERT_TRUE(s.show("video", record()));
    EXPECT_FALSE(s.isReady("video"));
    run(s, 5.0f);
    ASSERT_EQ(results.size(), 1u);
    // The new wait counts from the end of the 5 s video. Counted from the call to show, it would
    // be over already, since it lasts 3 s at most, and this would give 0.
    float again = timeUntilReady(s, "video");
    EXPECT_GE(again, 1.0f - kStep);
    EXPECT_LE(again, 3.0f + kStep);
}

TEST_F(AdServiceTest, VideoFinishesAfterFiveSecondsWithOneCallback) {
    s.initialize("kerbline-test", false);
    ASSERT_GE(timeUntilReady(s, "rewardedVideo"), 0.0f);
    PlacementContent c = s.placementContent("rewardedVideo");
    ASSERT_TRUE(c.isShowAdvert());
    EXPECT_TRUE(c.rewarded());
    c.show(record());
    EXPECT_TRUE(s.isShowing());
    EXPECT_TRUE(s.videoRewarded());
    // 4.9 s leaves 0.1 s of the 5 s video; the next 0.2 s passes its end, and the further 10 s
    // would bring out a second callback.
    run(s, 4.9f);
    EXPECT_TRUE(results.empty());
    EXPECT_NEAR(s.videoRemaining(), 0.1f, 1e-3f);
    run(s, 0.2f);
    EXPECT_FALSE(s.isShowing());
    run(s, 10.0f);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Finished});
}

TEST_F(AdServiceTest, SkipClosesAtOnceAndReportsSkippedOnNextUpdate) {
    s.initialize("kerbline-test", false);
    ASSERT_GE(timeUntilReady(s, "video"), 0.0f);
    ASSERT_TRUE(s.show("video", record()));
    run(s, 1.0f);
    s.skip();
    EXPECT_FALSE(s.isShowing());
    EXPECT_TRUE(results.empty()) << "results arrive from update, never from the click";
    s.update(kStep);
    s.skip();  // nothing on screen any more
    // Six seconds outlast the 5 s video, so one that skip had not really stopped would add
    // Finished here.
    run(s, 6.0f);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
}

TEST_F(AdServiceTest, ShowsThatCannotPlayFailOnNextUpdate) {
    // Not initialised, not ready, unknown, a banner, and a second video on top of one.
    s.show("video", record());
    s.initialize("kerbline-test", false);
    s.show("video", record());
    s.show("nope", record());
    EXPECT_FALSE(s.placementContent("video").isShowAdvert());
    s.placementContent("video").show(record());
    EXPECT_TRUE(results.empty());
    s.update(kStep);
    EXPECT_EQ(results.size(), 4u);
    ASSERT_GE(timeUntilReady(s, "video"), 0.0f);
    ASSERT_GE(timeUntilReady(s, "menu1"), 0.0f);
    EXPECT_FALSE(s.placementContent("menu1").isShowAdvert());
    EXPECT_FALSE(s.show("menu1", record()));
    ASSERT_TRUE(s.show("video", record()));
    ASSERT_GE(timeUntilReady(s, "rewardedVideo"), 0.0f);
    // The first video lasts 5 s and rewardedVideo needs about 3 s at most from initialising, so
    // the first is still on screen and this show gives the sixth Failed, after four early shows
    // and the banner.
    EXPECT_FALSE(s.show("rewardedVideo", record()));
    run(s, 6.0f);
    std::vector<ShowResult> want(6, ShowResult::Failed);
    want.push_back(ShowResult::Finished);
    EXPECT_EQ(results, want);
}

TEST_F(AdServiceTest, CallbackMayShowTheNextAdvert) {
    s.initialize("kerbline-test", false);
    ASSERT_GE(timeUntilReady(s, "video"), 0.0f);
    ASSERT_GE(timeUntilReady(s, "rewardedVideo"), 0.0f);
    // Shows the next advert from inside update, while the service is delivering a result; both
    // placements were made ready first, since a show that is not ready would only fail.
    s.show("video", [this](ShowResult r) {
        results.push_back(r);
        s.show("rewardedVideo", record());
    });
    run(s, 5.0f + kStep);
    EXPECT_TRUE(s.isShowing());
    run(s, 5.0f + kStep);
    EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Finished, ShowResult::Finished}));
}

TEST_F(AdServiceTest, BannerShowsWhenReadyHidesAndUnloads) {
    s.initialize("kerbline-test", false);
    s.setBannerPosition(BannerPosition::TopCenter);
    EXPECT_FALSE(s.bannerLoaded());
    // The request is kept while menu1 is not ready, and the banner appears by itself once it is,
    // about 3 s later at most.
    s.showBanner("menu1");
    EXPECT_FALSE(s.bannerShowing());
    run(s, 3.0f + kStep);
    EXPECT_TRUE(s.bannerShowing());
    EXPECT_TRUE(s.bannerLoaded());
    // Hiding with false keeps the banner loaded, so the next showBanner shows it without an
    // update; true unloads it.
    s.hideBanner(false);
    EXPECT_FALSE(s.bannerShowing());
    EXPECT_TRUE(s.bannerLoaded());
    s.showBanner("menu1");
    EXPECT_TRUE(s.bannerShowing());
    s.hideBanner(true);
    EXPECT_FALSE(s.bannerLoaded());
    EXPECT_EQ(s.bannerPosition(), BannerPosition::TopCenter);
}

TEST_F(AdServiceTest, OffSwitchMeansNothingEverBecomesReady) {
    AdSettings off;
    off.enabled = false;
    AdService none(off);
    none.initialize("kerbline-test", false);
    none.showBanner("menu1");
    none.show("video", record());
    run(none, 20.0f);
    for (const char* id : {"video", "rewardedVideo", "menu1"}) EXPECT_FALSE(none.isReady(id)) << id;
    EXPECT_FALSE(none.bannerShowing());
    // With adverts off a show still answers, with Failed, so a caller waiting for the result is
    // not left hanging.
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});

    AdService noId;
    noId.initialize("", false);
    run(noId, 5.0f);
    EXPECT_FALSE(noId.isReady("video"));
    EXPECT_TRUE(Log::contains("[ads] no game identifier"));
}

}  // namespace
