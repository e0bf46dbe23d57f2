// The advertising flow on the local service: waits until a placement is ready,
// the screen hooks, the reward and its storing.
#include "engine/ads/ads_module.h"
#include "game/ui/settings.h"
#include "tests/game/game_test_support.h"
#include "tests/game/options/menu_test_support.h"

namespace game::test {
namespace {

class AdsFlowTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        eng::ads::AdSettings s;
        s.readyDelayMin = s.readyDelayMax = 1.0f;  // every placement is ready 1 s after start
        s.videoSeconds = 5.0f;
        eng::ads::install(s);
        gm = startGame();
        ASSERT_NE(gm, nullptr);
        ASSERT_TRUE(reachMenu());
        auto rec = std::make_unique<RecordingState>(GuiState::ST_ROADSELECT);
        screen = rec.get();
        GuiManager::GetInstance().RegisterState(std::move(rec));
        GuiManager::GetInstance().LoadState(GuiState::ST_ROADSELECT, nullptr);
        ASSERT_FALSE(ads().isReady("rewardedVideo"));  // the menu came well before the second
    }
    void TearDown() override {
        eng::ads::shutdown();
        GameFixture::TearDown();
    }
    static eng::ads::AdService& ads() { return eng::ads::service(); }
    /// Credits as stored on disk, read by a fresh data store.
    int storedMoney() {
        DataManager::DestroyInstance();
        eng::Prefs::reset();
        eng::Prefs::open(prefsFile);
        DataManager::GetInstance().RestoreData();
        return DataManager::mMoney;
    }

    GameManager* gm = nullptr;
    RecordingState* screen = nullptr;
};

TEST_F(AdsFlowTest, FinishedRewardedVideoPaysAndStoresTwoThousand) {
    int before = DataManager::mMoney;
    gm->ShowRewardedAd("rewardedVideo");
    EXPECT_FALSE(ads().isShowing());
    EXPECT_TRUE(screen->shown.empty());

    ASSERT_TRUE(runUntil([] { return ads().isShowing(); }, 100));
    EXPECT_TRUE(ads().videoRewarded());
    EXPECT_EQ(screen->shown, std::vector<bool>{true});
    EXPECT_EQ(DataManager::mMoney, before);  // nothing until it has been watched

    ASSERT_TRUE(runUntil([&] { return !screen->finished.empty(); }, 300));
    EXPECT_EQ(screen->finished, std::vector<bool>{true});
    EXPECT_EQ(DataManager::mMoney, before + 2000);
    EXPECT_EQ(storedMoney(), before + 2000);
}

TEST_F(AdsFlowTest, SkippedRewardedVideoPaysNothingButUnlocksTheScreen) {
    int before = DataManager::mMoney;
    gm->ShowRewardedAd("rewardedVideo");
    ASSERT_TRUE(runUntil([] { return ads().isShowing(); }, 100));
    ads().skip();
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(screen->finished, std::vector<bool>{true});
    EXPECT_EQ(DataManager::mMoney, before);
    EXPECT_EQ(storedMoney(), before);
}

TEST_F(AdsFlowTest, TwoEarlyRequestsPlayTwoVideosAndPayTwice) {
    int before = DataManager::mMoney;
    gm->ShowRewardedAd("rewardedVideo");
    gm->ShowRewardedAd("rewardedVideo");
    // The second keeps polling while the first plays and until the placement is ready again.
    ASSERT_TRUE(runUntil([&] { return screen->finished.size() == 2; }, 1000));
    EXPECT_EQ(screen->shown, (std::vector<bool>{true, true}));
    EXPECT_EQ(DataManager::mMoney, before + 4000);
}

TEST_F(AdsFlowTest, InterstitialTellsTheScreenAndPaysNothing) {
    int before = DataManager::mMoney;
    gm->ShowAd("video");
    ASSERT_TRUE(runUntil([&] { return !screen->finished.empty(); }, 400));
    EXPECT_EQ(screen->shown, std::vector<bool>{false});
    EXPECT_EQ(screen->finished, std::vector<bool>{false});
    EXPECT_EQ(DataManager::mMoney, before);
}

TEST_F(AdsFlowTest, WaitsRunOnGameTimeAndHoldWhilePaused) {
    gm->ShowRewardedAd("rewardedVideo");
    gm->_SetPaused(true);
    for (int i = 0; i < 100; ++i) eng::Engine::runFrame(0.02f);  // 2 s: ready long ago
    EXPECT_TRUE(ads().isReady("rewardedVideo"));
    EXPECT_FALSE(ads().isShowing());
    gm->_SetPaused(false);
    // The next poll is at most 0.25 s of game time away.
    EXPECT_TRUE(runUntil([] { return ads().isShowing(); }, 13));
}

TEST_F(AdsFlowTest, MenuBannerShowsWhenReadyHidesOnLeavingAndGoesAtQuit) {
    ASSERT_TRUE(runUntil([] { return ads().bannerShowing(); }, 100));
    EXPECT_EQ(ads().bannerPlacement(), "menu1");
    EXPECT_EQ(ads().bannerPosition(), eng::ads::BannerPosition::TopCenter);
    EXPECT_EQ(ads().gameId(), Settings::mAdGameId);
    EXPECT_FALSE(ads().testMode());

    gm->ShowBanner("menu1", false);
    EXPECT_FALSE(ads().bannerShowing());
    EXPECT_TRUE(ads().bannerLoaded());  // hidden, not destroyed

    gm->onApplicationQuit();
    EXPECT_FALSE(ads().bannerLoaded());
}

TEST_F(AdsFlowTest, LeavingTheMenuBeforeTheBannerIsReadyKeepsItHidden) {
    // The menu asked for the banner; the player leaves before it is ready, at
    // any point of the show request's polling period.
    for (int delay = 0; delay < 25; delay += 3) {
        TearDown();
        SetUp();
        for (int i = 0; i < delay; ++i) eng::Engine::runFrame(0.02f);
        ASSERT_FALSE(ads().bannerLoaded() || ads().isReady("menu1"));
        gm->ShowBanner("menu1", false);
        for (int i = 0; i < 250; ++i) eng::Engine::runFrame(0.02f);  // 5 s: ready long ago
        EXPECT_TRUE(ads().bannerLoaded() || ads().isReady("menu1"));
        EXPECT_FALSE(ads().bannerShowing()) << "left after " << delay << " frames";
    }
}

}  // namespace
}  // namespace game::test
