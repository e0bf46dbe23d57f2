#pragma once
// The root component: starts the managers in a fixed order on its first
// frame, keeps the real-time frame clock and its tick flags, owns the pause
// state, and forwards the engine's frame, step, overlay, scene-load,
// application-pause and quit events to the level, keyboard and GUI managers.
// Its object survives every scene load; the game-wide routines run on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/ui/game_port.h"

namespace game {

class GameManager : public eng::Component, public GamePort {
  public:
    /// The root component; never built on demand (nullptr before creation and after quit).
    static GameManager* GetInstance() { return mInstance; }

    float GetTick() const override { return mTick; }
    bool GetTick20() const { return mTick20Ticked; }
    bool GetTick10() const override { return mTick10Ticked; }
    bool GetTick4() const override { return mTick4Ticked; }
    bool GetTick1() const override { return mTick1Ticked; }
    bool IsPaused() const override { return mPaused; }
    float GetFps() const { return mFps; }
    CurveSource* GetCurveSource() const override { return mCurveSource; }

    /// A pause that does not come from the pause panel: the in-game screen decides
    /// when it is current and `userCall` is false; otherwise _SetPaused.
    void SetPaused(bool pause, bool userCall);
    /// Pause flag, time scale (0 or 1) and the audio listener's pause.
    void _SetPaused(bool pause) override;

    // Advertising. Each request starts a waiting routine on this component that
    // polls the service until the placement is ready; every call is also noted
    // in mAdCalls ("ShowAd video", "ShowBanner menu1 1") for tests and traces.
    /// Interstitial video of `id` once ready; the current screen gets AdShown(false).
    void ShowAd(const std::string& id);
    /// Rewarded video of `id` once ready; the current screen gets AdShown(true).
    void ShowRewardedAd(const std::string& id) override;
    /// Shows (or hides, without destroying) the banner of `id` once the service can.
    void ShowBanner(const std::string& id, bool show);
    /// Finish callback of an interstitial video: result 0 failed, 1 skipped, 2 finished.
    void AdFinished(int result);
    /// Finish callback of a rewarded video: a finished one pays 2000 credits, stored at once.
    void AdFinishedRew(int result);
    std::vector<std::string> mAdCalls;
    /// Polls every 0.25 s of game time until `id` is ready, then shows it (AdFinished on finish).
    eng::Routine ShowAdWhenReady(std::string id);
    /// The same with AdFinishedRew and AdShown(true).
    eng::Routine ShowRewAdWhenReady(std::string id);
    /// Polls every 0.5 s until a banner is loaded or `id` is ready, then shows the banner of `id`.
    eng::Routine ShowBannerWhenReady(std::string id);
    /// The same test and wait, then hides the banner (kept loaded).
    eng::Routine HideBannerWhenReady(std::string id);

    /// Replaces the clock seed of the first frame (the --seed option); nullopt: clock.
    static void SetFixedSeed(std::optional<uint32_t> seed) { sFixedSeed = seed; }
    /// The seed drawn from the local date and time (100 ns ticks since year 1, low 32 bits).
    static uint32_t ClockSeed();

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onGui() override;
    void onSceneLoaded(const std::string& sceneName) override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
    void onDestroy() override;

    static GameManager* mInstance;
    static int RunCount;

    CurveSource* mCurveSource = nullptr;
    float mLastTick = 0.0f;
    float mTick = 0.0f;
    float mTick20 = 0.0f;
    bool mTick20Ticked = false;
    float mTick10 = 0.0f;
    bool mTick10Ticked = false;
    float mTick4 = 0.0f;
    bool mTick4Ticked = false;
    float mTick1 = 0.0f;
    bool mTick1Ticked = false;
    bool mPaused = false;
    float mUpdateInterval = 0.5f;
    float mAccum = 0.0f;
    int mFrames = 0;
    float mTimeleft = 0.0f;
    float mFps = 0.0f;

  private:
    void updateClock();
    eng::RoutineId mBannerRoutine = 0;
    eng::Routine showVideoWhenReady(std::string id, bool rewarded);
    bool mQuitDone = false;
    static std::optional<uint32_t> sFixedSeed;
};

}  // namespace game
