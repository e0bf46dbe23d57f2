#include "game/core/game_manager.h"

#include <chrono>
#include <ctime>

#include "engine/ads/ads_module.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/cameras/camera_manager.h"
#include "game/common/asset_manager.h"
#include "game/common/audio_port.h"
#include "game/common/curve_source.h"
#include "game/common/game_ticks.h"
#include "game/common/overlay_port.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "game/ui/gui_manager.h"
#include "game/ui/settings.h"

namespace game {

GameManager* GameManager::mInstance = nullptr;

namespace {
// The screens reach the live root component through GamePort.
[[maybe_unused]] const bool gGamePortSource =
    (GamePort::setSource([]() -> GamePort* { return GameManager::mInstance; }), true);
}  // namespace
int GameManager::RunCount = 0;
std::optional<uint32_t> GameManager::sFixedSeed;

namespace {
// One period at most per frame: after a long frame the rest carries over.
void tick(float& accum, bool& flag, float dt, float period) {
    flag = false;
    accum += dt;
    if (accum >= period) {
        accum -= period;
        flag = true;
    }
}
}  // namespace

uint32_t GameManager::ClockSeed() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    long long offset = local.tm_gmtoff;  // seconds east of UTC
    long long ticks100ns = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
    constexpr long long kEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks since year 1
    uint64_t localTicks = static_cast<uint64_t>(kEpochTicks + ticks100ns + offset * 10000000LL);
    return static_cast<uint32_t>(localTicks & 0xFFFFFFFFu);
}

void GameManager::awake() {
    if (mInstance && mInstance != this)
        eng::Log::warning("[game] a second GameManager was created; the newest one is the root");
    mInstance = this;
    sceneObject().setDontDestroyOnLoad(true);
    // 60 unless the player chose another cap in the display settings.
    eng::Time::setTargetFrameRate(Settings::mDisplay.frameCap > 0 ? Settings::mDisplay.frameCap
                                                                  : -1);
}

void GameManager::start() {
    mCurveSource = getComponent<CurveSource>();
    // The music source is reached through AudioPort.

    mLastTick = eng::Time::realtimeSinceStartup();
    mTick = 0.0f;
    mTick1 = mTick4 = mTick10 = mTick20 = 0.0f;
    mPaused = false;
    mTimeleft = mUpdateInterval;

    eng::Random::seed(sFixedSeed ? *sFixedSeed : ClockSeed());

    DataManager::GetInstance().RestoreData();
    AssetManager::GetInstance().Init();
    LevelManager::GetInstance().Init();  // must come before the GUI and camera managers
    GuiManager::GetInstance().Init();
    CameraManager::GetInstance().Init();
    eng::ads::AdService& ads = eng::ads::service();
    ads.initialize(Settings::mAdGameId, false);
    ads.setBannerPosition(eng::ads::BannerPosition::TopCenter);
    ads.initializePlacements(Settings::mAdGameId, false);
    mAdCalls.push_back("InitAds");
}

void GameManager::updateClock() {
    float now = eng::Time::realtimeSinceStartup();
    mTick = now - mLastTick;
    mLastTick = eng::Time::realtimeSinceStartup();

    tick(mTick1, mTick1Ticked, mTick, 1.0f);
    tick(mTick4, mTick4Ticked, mTick, 0.25f);
    tick(mTick10, mTick10Ticked, mTick, 0.1f);
    tick(mTick20, mTick20Ticked, mTick, 0.05f);
    GameTicks::tick10 = mTick10Ticked;

    // Frames of zero scaled time (time scale 0) would divide by zero; they stay out of the window.
    float dt = eng::Time::deltaTime();
    if (dt > 0.0f) {
        mTimeleft -= dt;
        mAccum += eng::Time::timeScale() / dt;
        ++mFrames;
        if (mTimeleft <= 0.0f) {
            mFps = mAccum / static_cast<float>(mFrames);
            mTimeleft = mUpdateInterval;
            mAccum = 0.0f;
            mFrames = 0;
        }
    }
}

void GameManager::update() {
    updateClock();
    if (!mPaused) LevelManager::GetInstance().Update();
    InputManager::GetInstance().Update();  // paused or not
    GuiManager::GetInstance().Update();
    InputManager::GetInstance().UpdateAlways();
}

void GameManager::fixedUpdate() { LevelManager::GetInstance().FixedUpdate(); }

void GameManager::lateUpdate() { LevelManager::GetInstance().LateUpdate(); }

void GameManager::onGui() {
    if (eng::SceneManager::isLoading()) {
        OverlayPort& o = OverlayPort::get();
        OverlayPort::LabelStyle style;
        style.middleCenter = true;
        style.fontSize = 48;
        style.textColor = Utility::mColor;
        o.setLabelStyle(style);
        float w = o.screenWidth(), h = o.screenHeight();
        o.label(eng::Rect{0.2f * w, 0.2f * h, 0.6f * w, 0.6f * h}, "Loading");
    } else {
        GuiManager::GetInstance().GuiUpdate();
    }
    // A save that failed is not only a log line: the player sees it until a save works.
    const std::string& why =
        eng::Prefs::savingBlocked().empty() ? eng::Prefs::lastError() : eng::Prefs::savingBlocked();
    if (!why.empty() && !eng::Prefs::file().empty()) {
        OverlayPort& o = OverlayPort::get();
        OverlayPort::LabelStyle style;
        style.fontSize = 16;
        style.textColor = eng::Color(1.0f, 0.35f, 0.3f, 1.0f);
        o.setLabelStyle(style);
        float w = o.screenWidth(), h = o.screenHeight();
        o.label(eng::Rect{8.0f, h - 28.0f, w - 16.0f, 24.0f}, "Progress not saved: " + why);
    }
}

void GameManager::onSceneLoaded(const std::string& /*sceneName*/) {
    // The start-up scene's own load is handled by start(), which builds its level.
    if (!started()) return;
    LevelManager::GetInstance().LoadLevelState();
    eng::Time::setTimeScale(1.0f);
}

void GameManager::SetPaused(bool pause, bool userCall) {
    if (!userCall && GuiManager::HasInstance()) {
        GuiState* s = GuiManager::GetInstance().GetCurrentState();
        if (s && s->GetStateType() == GuiState::ST_INGAME) {
            s->SetPaused(pause);
            return;
        }
    }
    _SetPaused(pause);
}

void GameManager::_SetPaused(bool pause) {
    mPaused = pause;
    eng::Time::setTimeScale(pause ? 0.0f : 1.0f);
    AudioPort::get().setListenerPause(mPaused);
}

void GameManager::onApplicationPause(bool paused) { SetPaused(paused, false); }

void GameManager::onApplicationQuit() {
    if (mQuitDone) return;
    mQuitDone = true;
    eng::ads::service().hideBanner(true);  // the banner goes first
    mAdCalls.push_back("HideBanner destroy");
    if (AssetManager::mInstance) AssetManager::GetInstance().Deinit();
    if (LevelManager::mInstance)
        LevelManager::GetInstance().Deinit();  // a race stores its earnings here
    if (GuiManager::HasInstance()) GuiManager::GetInstance().Deinit();
    if (CameraManager::HasInstance()) CameraManager::GetInstance().Deinit();
    if (mInstance == this) mInstance = nullptr;
}

void GameManager::onDestroy() {
    if (mInstance == this) mInstance = nullptr;
}

void GameManager::ShowAd(const std::string& id) {
    mAdCalls.push_back("ShowAd " + id);
    startRoutine(ShowAdWhenReady(id));
}

void GameManager::ShowRewardedAd(const std::string& id) {
    mAdCalls.push_back("ShowRewardedAd " + id);
    startRoutine(ShowRewAdWhenReady(id));
}

void GameManager::ShowBanner(const std::string& id, bool show) {
    mAdCalls.push_back("ShowBanner " + id + (show ? " 1" : " 0"));
    // The latest request wins: a show still waiting for the banner must not
    // fire after a later hide (it would leave the banner over the race).
    stopRoutine(mBannerRoutine);
    mBannerRoutine = startRoutine(show ? ShowBannerWhenReady(id) : HideBannerWhenReady(id));
}

eng::Routine GameManager::ShowAdWhenReady(std::string id) {
    return showVideoWhenReady(std::move(id), false);
}

eng::Routine GameManager::ShowRewAdWhenReady(std::string id) {
    return showVideoWhenReady(std::move(id), true);
}

eng::Routine GameManager::showVideoWhenReady(std::string id, bool rewarded) {
    // A placement that never becomes ready keeps this polling until a race is left.
    while (!eng::ads::service().isReady(id)) co_await eng::waitForSeconds(0.25f);
    eng::ads::PlacementContent content = eng::ads::service().placementContent(id);
    if (!content.isShowAdvert()) co_return;
    // The service calls back from its own update, inside the frame loop; the root
    // may be gone by then (quit), so the callback asks for it again.
    if (rewarded)
        content.show([](eng::ads::ShowResult r) {
            if (mInstance) mInstance->AdFinishedRew(static_cast<int>(r));
        });
    else
        content.show([](eng::ads::ShowResult r) {
            if (mInstance) mInstance->AdFinished(static_cast<int>(r));
        });
    if (GuiManager::HasInstance())
        if (GuiState* s = GuiManager::GetInstance().GetCurrentState()) s->AdShown(rewarded);
}

eng::Routine GameManager::ShowBannerWhenReady(std::string id) {
    eng::ads::AdService& ads = eng::ads::service();
    while (!(ads.bannerLoaded() || ads.isReady(id))) co_await eng::waitForSeconds(0.5f);
    ads.showBanner(id);
}

eng::Routine GameManager::HideBannerWhenReady(std::string id) {
    eng::ads::AdService& ads = eng::ads::service();
    while (!(ads.bannerLoaded() || ads.isReady(id))) co_await eng::waitForSeconds(0.5f);
    ads.hideBanner(false);
}

void GameManager::AdFinished(int /*result*/) {
    if (!GuiManager::HasInstance()) return;
    if (GuiState* s = GuiManager::GetInstance().GetCurrentState()) s->AdFinished(false);
}

void GameManager::AdFinishedRew(int result) {
    if (result == static_cast<int>(eng::ads::ShowResult::Finished)) {
        DataManager::addMoney(2000);
        DataManager::GetInstance().StoreData();
    }
    if (!GuiManager::HasInstance()) return;
    if (GuiState* s = GuiManager::GetInstance().GetCurrentState()) s->AdFinished(true);
}

}  // namespace game
