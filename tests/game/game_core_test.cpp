/*
 * Drives the root component through whole engine frames and checks what it does to the managers,
 * the clock, the level and the saved data. Most tests call startGame for the first frame, then
 * step time by hand and read the results from GameManager, the singletons and the recording ports
 * of the fixture. Where a test needs to see what a screen is told, it registers a ProbeState with
 * GuiManager and makes it current. Expected values depend on the exact frame lengths passed to
 * runFrame, so changing one means working out the tick, pause and loading figures again.
 */
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/ads/ad_service.h"
#include "engine/core/scene_object.h"
#include "game/common/curve_source.h"
#include "game/core/encryption_helper.h"
#include "game/core/loading_level.h"
#include "game/core/menu_level.h"
#include "game_test_support.h"

namespace game::test {
namespace {

// A screen that records what the root component asks of it.
class ProbeState : public GuiState {
  public:
    explicit ProbeState(StateType t) : GuiState(t) {}
    // Only records the request and leaves the game running, which lets a test tell a pause made by
    // GameManager from one handed to the screen.
    void SetPaused(bool pause) override { pauses.push_back(pause); }
    void Update() override { ++updates; }
    void AdFinished(bool rewarded) override { finished.push_back(rewarded); }
    std::vector<bool> pauses, finished;
    int updates = 0;
};

class GameManagerTest : public GameFixture {};

TEST_F(GameManagerTest, FirstFrameStartsEveryManagerInOrder) {
    ASSERT_TRUE(eng::SceneManager::loadNow("LoadingLevel"));
    GameManager* gm = GameManager::GetInstance();
    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(gm->sceneObject().dontDestroyOnLoad());
    EXPECT_EQ(eng::Time::targetFrameRate(), 60);
    EXPECT_FALSE(LevelManager::mInstance);  // nothing before the first frame

    // Loading the scene only creates the root object; this first frame is what brings up the
    // managers checked below.
    eng::Engine::runFrame(0.02f);
    ASSERT_NE(gm->GetCurveSource(), nullptr);
    EXPECT_FLOAT_EQ(gm->GetCurveSource()->mGyroCurve.Evaluate(0.25f), 0.5f);
    EXPECT_TRUE(eng::Log::contains("User cars:11 AI cars:12"));
    EXPECT_EQ(AssetManager::GetInstance().getTotalUserCars(), 11);
    EXPECT_NE(dynamic_cast<LoadingLevel*>(LevelManager::GetInstance().GetCurrentLevel()), nullptr);
    EXPECT_NE(LevelManager::GetInstance().GetCurrentLevel()->GetLevelContent(), nullptr);
    EXPECT_TRUE(GuiManager::HasInstance());
    EXPECT_TRUE(CameraManager::HasInstance());
    // A first start writes the sound volume to the preferences but no score record yet.
    EXPECT_FALSE(eng::Prefs::hasKey("player_scores"));
    EXPECT_TRUE(eng::Prefs::hasKey("volume_sound"));
    EXPECT_EQ(gm->mAdCalls, std::vector<std::string>{"InitAds"});
}

// A tick flag is true for one frame and takes one period off its accumulator, even when several
// periods have passed. After 0.3 s the 0.1 s accumulator still holds 0.2, so the next two short
// frames tick as well. The 1 s tick needs more time than that and stays false.
TEST_F(GameManagerTest, LongFrameCarriesTickRemaindersIntoLaterFrames) {
    GameManager* gm = startGame();
    ASSERT_NE(gm, nullptr);
    // The start-up frame does not count as elapsed time, so the accumulators begin at zero and the
    // figures below start from 0.3 alone.
    EXPECT_FLOAT_EQ(gm->GetTick(), 0.0f);

    eng::Engine::runFrame(0.3f);
    EXPECT_NEAR(gm->GetTick(), 0.3f, 1e-5f);
    EXPECT_FALSE(gm->GetTick1());
    EXPECT_TRUE(gm->GetTick4());
    EXPECT_TRUE(gm->GetTick10());
    EXPECT_TRUE(gm->GetTick20());

    const bool tick10[] = {true, true, false,
                           false};  // accumulator 0.2 -> 0.12 -> 0.04 -> 0.06 -> 0.08
    const bool tick4[] = {false, false, false, false};  // 0.05 + 0.02 per frame stays below 0.25
    for (int i = 0; i < 4; ++i) {
        eng::Engine::runFrame(0.02f);
        EXPECT_EQ(gm->GetTick10(), tick10[i]) << "frame " << i;
        EXPECT_EQ(gm->GetTick4(), tick4[i]) << "frame " << i;
        EXPECT_NEAR(gm->GetTick(), 0.02f, 1e-5f);
    }
}

TEST_F(GameManagerTest, FrameRateIsAveragedOverHalfSecondWindows) {
    GameManager* gm = startGame();
    // 30 frames of 0.02 s make 0.6 s, enough to close one half-second window at 50 frames per
    // second.
    for (int i = 0; i < 30; ++i) eng::Engine::runFrame(0.02f);
    EXPECT_NEAR(gm->GetFps(), 50.0f, 0.01f);
    // Frames of zero scaled time stay out of the average instead of dividing by zero.
    gm->_SetPaused(true);
    // These frames would read as 25 frames per second if they were counted, so an unchanged 50
    // shows that they were left out.
    for (int i = 0; i < 30; ++i) eng::Engine::runFrame(0.04f);
    EXPECT_NEAR(gm->GetFps(), 50.0f, 0.01f);
}

TEST_F(GameManagerTest, PauseStopsLevelAndStepsButNotTheClock) {
    GameManager* gm = startGame();
    gm->_SetPaused(true);
    EXPECT_TRUE(gm->IsPaused());
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_TRUE(audio.listenerPaused);

    int ticks20 = 0, ticks1 = 0, steps = 0;
    // 50 frames of 0.05 s should give a 20 Hz tick in each frame and a 1 s tick at 1 s and 2 s.
    // The ticks use real time, while the physics steps follow the time scale and stay at zero.
    for (int i = 0; i < 50; ++i) {  // 2.5 real seconds
        eng::Engine::runFrame(0.05f);
        ticks20 += gm->GetTick20();
        ticks1 += gm->GetTick1();
        steps += eng::Engine::stepsLastFrame();
        EXPECT_NEAR(gm->GetTick(), 0.05f, 1e-5f);
    }
    // A frame exactly one period long may fall a rounding short; the next frame catches up.
    EXPECT_GE(ticks20, 49);
    EXPECT_EQ(ticks1, 2);
    EXPECT_EQ(steps, 0);
    // The loading level's 0.1 s wait runs on game time: still no menu request.
    EXPECT_EQ(LevelManager::GetInstance().GetCurrentLevelName(), "LoadingLevel");
    EXPECT_EQ(LevelManager::GetInstance().GetPendingLevelChangeInfo(), nullptr);

    gm->_SetPaused(false);
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_FALSE(audio.listenerPaused);
    EXPECT_TRUE(reachMenu());
}

TEST_F(GameManagerTest, ApplicationPauseInMenusPausesAndResumes) {
    GameManager* gm = startGame();
    ASSERT_TRUE(reachMenu());
    auto probe = std::make_unique<ProbeState>(GuiState::ST_CARSELECT);
    // RegisterState takes over ownership, so the raw pointer has to be fetched before the move.
    ProbeState* p = probe.get();
    GuiManager::GetInstance().RegisterState(std::move(probe));
    GuiManager::GetInstance().LoadState(GuiState::ST_CARSELECT, nullptr);

    eng::Engine::applicationPause(true);
    EXPECT_TRUE(gm->IsPaused());
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_TRUE(audio.listenerPaused);
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(p->updates, 1);  // the screen keeps running while paused
    eng::Engine::applicationPause(false);
    EXPECT_FALSE(gm->IsPaused());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_FALSE(audio.listenerPaused);
    // Outside the in-game screen GameManager pauses by itself and does not call the screen's
    // SetPaused.
    EXPECT_TRUE(p->pauses.empty());
}

TEST_F(GameManagerTest, ApplicationPauseInRaceGoesToTheInGameScreen) {
    GameManager* gm = startGame();
    auto probe = std::make_unique<ProbeState>(GuiState::ST_INGAME);
    ProbeState* p = probe.get();
    GuiManager::GetInstance().RegisterState(std::move(probe));
    GuiManager::GetInstance().LoadState(GuiState::ST_INGAME, nullptr);

    // With ST_INGAME current, both calls are passed on to the screen, and the time scale stays at
    // 1 because the probe only records them.
    eng::Engine::applicationPause(true);
    eng::Engine::applicationPause(false);
    EXPECT_EQ(p->pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(gm->IsPaused());  // the screen decides; the probe did nothing
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    // The second argument marks a user call. It skips the screen, so the probe's list keeps its
    // two entries.
    gm->SetPaused(true, true);  // a user call switches directly
    EXPECT_TRUE(gm->IsPaused());
    EXPECT_EQ(p->pauses.size(), 2u);
}

TEST_F(GameManagerTest, LoadingLabelOnlyWhileASceneLoads) {
    startGame();
    int frames = 0, loadingFrames = 0;
    // The frame limit ends the loop if the menu never comes up, and the assertion after it then
    // reports that.
    while (LevelManager::GetInstance().GetCurrentLevelName() != "MenuLevel" && frames < 100) {
        // The port counts labels over the whole test, so each frame is judged by the difference,
        // which may be one at most.
        int before = overlay.labels;
        eng::Engine::runFrame(0.02f);
        ++frames;
        if (overlay.labels > before) ++loadingFrames;
        EXPECT_LE(overlay.labels - before, 1);
    }
    ASSERT_EQ(LevelManager::GetInstance().GetCurrentLevelName(), "MenuLevel");
    // The request's frame draws after the switch began, and the next frame until the load
    // completes.
    EXPECT_EQ(loadingFrames, 2);
    EXPECT_EQ(overlay.lastText, "Loading");
    EXPECT_FLOAT_EQ(overlay.lastRect.x, 256.0f);
    EXPECT_FLOAT_EQ(overlay.lastRect.y, 144.0f);
    EXPECT_FLOAT_EQ(overlay.lastRect.w, 768.0f);
    EXPECT_NEAR(overlay.lastRect.h, 432.0f, 1e-3f);
    EXPECT_TRUE(overlay.style.middleCenter);
    EXPECT_EQ(overlay.style.fontSize, 48);
    EXPECT_EQ(overlay.style.textColor, eng::Color(1, 0.784f, 0, 1));
    int before = overlay.labels;
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(overlay.labels, before);
}

TEST_F(GameManagerTest, QuitTearsDownInOrderAndStoresThroughTheLevel) {
    GameManager* gm = startGame();
    ASSERT_TRUE(reachMenu());
    eng::Engine::applicationQuit();
    // Guards the index below: with fewer than two calls, size() - 2 would wrap around, as the type
    // is unsigned.
    ASSERT_GE(gm->mAdCalls.size(), 2u);
    // The banner goes first, then the menu level's own banner hide from its Deinit.
    EXPECT_EQ(gm->mAdCalls[gm->mAdCalls.size() - 2], "HideBanner destroy");
    EXPECT_EQ(gm->mAdCalls.back(), "ShowBanner menu1 0");
    EXPECT_FALSE(AssetManager::GetInstance().mUserCarList);
    EXPECT_EQ(LevelManager::GetInstance().GetCurrentLevel(), nullptr);
    EXPECT_FALSE(GuiManager::HasInstance());
    EXPECT_FALSE(CameraManager::HasInstance());
    EXPECT_EQ(GameManager::GetInstance(), nullptr);
}

TEST_F(GameManagerTest, RewardedAdFinishedPaysAndStoresAtOnce) {
    GameManager* gm = startGame();
    auto probe = std::make_unique<ProbeState>(GuiState::ST_CARSELECT);
    ProbeState* p = probe.get();
    GuiManager::GetInstance().RegisterState(std::move(probe));
    GuiManager::GetInstance().LoadState(GuiState::ST_CARSELECT, nullptr);
    // The screen is told of a reward for each of the three result values, while the plain
    // AdFinished reports false even for 2.
    for (int result : {0, 1, 2}) gm->AdFinishedRew(result);
    gm->AdFinished(2);
    EXPECT_EQ(DataManager::mMoney, 2100);
    EXPECT_EQ(p->finished, (std::vector<bool>{true, true, true, false}));
    // Reopening the file and rebuilding DataManager makes the credits come from disk. No StoreData
    // is called here, so the ad callback itself must have saved them.
    eng::Prefs::reset();
    ASSERT_TRUE(eng::Prefs::open(prefsFile));
    DataManager::DestroyInstance();
    DataManager::GetInstance().RestoreData();
    EXPECT_EQ(DataManager::mMoney, 2100);
}

TEST_F(GameManagerTest, RewardedVideoNearTheLimitSaturatesTheCredits) {
    GameManager* gm = startGame();
    // Only 10 credits below the largest int, so a plain addition of a larger reward would
    // overflow.
    DataManager::mMoney = 2147483647 - 10;
    gm->AdFinishedRew(static_cast<int>(eng::ads::ShowResult::Finished));
    EXPECT_EQ(DataManager::mMoney, 2147483647);
    // The stored text is encrypted; once decrypted, the credits are its first field, and they are
    // saved already capped.
    EXPECT_EQ(EncryptionHelper::Decrypt(eng::Prefs::getString("player_scores")),
              std::string("2147483647/1/1"));
}

TEST_F(GameManagerTest, AFailedSaveIsShownToThePlayerUntilASaveWorks) {
    GameManager* gm = startGame();
    overlay.labels = 0;
    gm->onGui();
    EXPECT_EQ(overlay.lastText.find("Progress not saved"), std::string::npos);
    // The store's folder turns into a file: the next save point fails.
    std::filesystem::remove_all(dir);
    // With a plain file where the folder was, a path below it cannot be opened and the system
    // reports ENOTDIR, whose text the notice must contain.
    std::ofstream(dir) << "not a folder";
    DataManager::GetInstance().StoreData();
    gm->onGui();
    EXPECT_EQ(overlay.lastText.rfind("Progress not saved: ", 0), 0u) << overlay.lastText;
    EXPECT_NE(overlay.lastText.find(std::strerror(ENOTDIR)), std::string::npos) << overlay.lastText;
    // The next save point tries again and the notice goes once it works.
    std::filesystem::remove(dir);
    std::filesystem::create_directories(dir);
    DataManager::GetInstance().StoreData();
    // Cleared first, because onGui may draw no label at all and the old notice would then still be
    // in lastText.
    overlay.lastText.clear();
    gm->onGui();
    EXPECT_EQ(overlay.lastText.find("Progress not saved"), std::string::npos);
    // The folder was deleted with its contents, so the file can only come from the second save.
    EXPECT_TRUE(std::filesystem::exists(prefsFile));
}

}  // namespace
}  // namespace game::test
