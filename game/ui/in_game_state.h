#pragma once
// The race screen: the head-up display, the touch controls (buttons, wheel,
// tilt) and the pause / results panel with its resume countdown. Split by
// concern: in_game_state.cpp (binding and frame order), in_game_hud.cpp,
// in_game_touch.cpp, in_game_pause.cpp.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "game/ui/gui_state.h"

namespace eng {
class SceneObject;
class Texture;
namespace ui {
class Button;
class Image;
class Slider;
class Text;
class UiRect;
struct PointerEventData;
}  // namespace ui
}  // namespace eng

namespace game {

class RaceRun;
class PlayerCar;

class InGameState : public GuiState {
  public:
    /// Also registers the race-screen sprites, so the race scenes find them when they load.
    InGameState();
    ~InGameState() override;

    /// Binds the HUD to the current race level and its player car, then sets up the controls.
    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    /// Init against a given level and car (null: whatever the level manager has).
    void InitWith(std::shared_ptr<GuiStateChangeInfo> info, RaceRun* level, PlayerCar* car);
    void Deinit() override;
    /// Steering input, tachometer, countdown and the ticked HUD refreshes; runs while paused too.
    void Update() override;
    /// Application pause: opens the panel; a resume waits for the player.
    void SetPaused(bool pause) override;
    /// Escape / back key / gamepad Start: toggles the panel.
    void escPressed() override;

    /// Arrow code: -1 clears the wrong-way sign, 0 none, 1..6 turn / wrong way / crossing.
    void setImageDir(int state);
    void takometerUpdate();
    /// true opens the pause (or results) panel; false starts the countdown back to the race.
    void setPause(bool pause);
    /// Action numbers: 0..7 pedals and steer buttons held / let go, 8 pause, 9 resume, 10 exit,
    /// 11 retry (the same race request again).
    /// Button codes: the pedals and steering buttons (pressed, let go), the
    /// pause button, and the panel's Resume, Exit and Retry.
    static constexpr int kThrottleDown = 0, kThrottleUp = 1, kBrakeDown = 2, kBrakeUp = 3,
                         kLeftDown = 4, kLeftUp = 5, kRightDown = 6, kRightUp = 7, kPause = 8,
                         kResume = 9, kExit = 10, kRetry = 11;
    void onButton(int i);
    /// Wheel events, and the controller options (Buttons, Tilt, Wheel).
    static constexpr int kWheelDown = 0, kWheelUp = 1, kWheelDrag = 2;
    static constexpr int kControlButtons = 0, kControlTilt = 1, kControlWheel = 2;
    /// Finger on the wheel (kWheelDown, kWheelUp, kWheelDrag); the point is found from the touches
    /// / mouse.
    void onWheel(int type);
    /// The same with the pointer's screen point (pixels, origin bottom left).
    void onWheel(int type, eng::Vec2 point);
    void wheelUpdate();
    void gyroUpdate();

    void setupButtonInput(eng::ui::Button* b, int actionClickIndex);
    void setupButtonInput(eng::ui::Button* b, int actionEnterIndex, int actionExitIndex);
    void setupWheelInput();

    /// The HUD's two layouts: the touch controls, or the desktop layout (small
    /// dial in a corner, nothing over the car, key hints at the first run).
    enum class HudLayout { Touch, Desktop };
    /// Touch while touch is the input in use (the latest input was a touch) or
    /// the run steers by tilt or wheel; Desktop otherwise.
    static HudLayout layoutFor(int controller, eng::InputDevice last);
    HudLayout hudLayout() const { return mLayout; }
    /// Key hint of the steer keys (true) or of the pedals, from the bindings.
    static std::string keyHintText(bool steer);
    /// Whether the key hints were shown in this launch (the first run shows them).
    static bool sKeyHintsShown;

    /// Sprite resource of an arrow code (1..6), nullptr otherwise.
    static const char* arrowSprite(int code);
    /// Text of the countdown for the time left in it ("3", "2", "1", "GO!").
    static std::string countdownText(float resumeTime);

    eng::SceneObject* mGamePanel = nullptr;
    eng::SceneObject* mPausePanel = nullptr;
    eng::ui::Button* mUpButton = nullptr;
    eng::ui::Button* mDownButton = nullptr;
    eng::ui::Button* mLeftButton = nullptr;
    eng::ui::Button* mRightButton = nullptr;
    eng::ui::Button* mPauseButton = nullptr;
    eng::ui::Button* mResumeButton = nullptr;
    eng::ui::Button* mExitButton = nullptr;
    eng::ui::Button* mRetryButton = nullptr;  ///< results only: the same car and road again
    eng::ui::Image* mWheelImage = nullptr;
    eng::ui::Image* mDirImage = nullptr;
    eng::ui::Image* mIbreImage = nullptr;
    eng::ui::Image* mTimeBack = nullptr;
    eng::ui::Image* mInfoBack = nullptr;
    eng::ui::Text* mSpeedText = nullptr;
    eng::ui::Text* mDistText = nullptr;
    eng::ui::Text* mTimeText = nullptr;
    eng::ui::Text* mInfoText = nullptr;
    eng::ui::Slider* mDistSlider = nullptr;
    eng::ui::Slider* mTimeSlider = nullptr;
    eng::ui::Text* mResumeText = nullptr;
    eng::ui::Text* mDistanceText = nullptr;
    eng::ui::Text* mAvgSpeedText = nullptr;
    eng::ui::Text* mBustedText = nullptr;
    eng::ui::Text* mDriftText = nullptr;
    eng::ui::Text* mFlyText = nullptr;
    eng::ui::Text* mKillText = nullptr;
    eng::ui::Text* mPenaltyText = nullptr;
    eng::ui::Text* mCheckText = nullptr;
    eng::ui::Text* mScoreText = nullptr;
    eng::ui::Text* mMoneyText = nullptr;
    int mDirState = 0;
    int mInfoTimer = 0;
    float mResumeTime = 0.0f;
    RaceRun* mGameLevel = nullptr;
    PlayerCar* mPlayerCar = nullptr;
    eng::ui::UiRect* mWheelTrans = nullptr;
    bool mWheelDown = false;
    float mCumulativeRotation = 0.0f;
    float mWheelRotation = 0.0f;
    float mDragRotation = 0.0f;
    float mDropRotation = 0.0f;
    float mDropTime = 0.0f;
    int mController = 0;
    float minWheelAngle = -360.0f;
    float maxWheelAngle = 360.0f;

  private:
    /// The car faces against the road.
    bool carInversed() const;

    int mTurnListener = 0;
    // The arrow's sprites by turn code, held from Init so that showing one mid-race
    // neither loads nor builds a path.
    std::shared_ptr<eng::Texture> mArrowSprites[7];
    void bindUi();
    void setupControls();
    void layoutControls(bool mirrored);
    void hudTick4();
    void hudTick10();
    void updateCountdown();
    void writeResults();
    void onWheelPointer(int type, const eng::ui::PointerEventData& e);
    void bindLayout();
    void applyLayout(HudLayout layout);
    void updateLayout();
    void updateKeyHints();
    float remainTime() const;
    bool gameEnded() const;
    bool panelOpen() const;

    int mWheelPointer = 0;     // pointer id holding the wheel (valid while mWheelDown)
    bool mWheelBound = false;  // hook entries added to the wheel in this race

    struct LayoutRect {
        eng::ui::UiRect* rect = nullptr;
        eng::Vec2 anchorMin{0.0f}, anchorMax{0.0f}, position{0.0f}, size{0.0f};
        eng::ui::Text* text = nullptr;
        int fontSize = 0;
    };
    std::vector<LayoutRect>
        mLayoutRects;  // touch-layout values of the dial (first) and the countdown
    size_t mDialRectCount = 0;
    eng::SceneObject* mTouchControls = nullptr;
    eng::SceneObject* mKeyHints = nullptr;
    HudLayout mLayout = HudLayout::Touch;
    bool mLayoutApplied = false;
    float mHintTime = 0.0f;  // seconds of driving the key hints still show
};

}  // namespace game
