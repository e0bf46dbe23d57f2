/*
 * Binds the race screen to its level, car and scene widgets, then steps it while the race runs.
 * Init looks the widgets up by name, resets the steering and countdown values, and then sets up
 * controls and layout; Deinit drops the level and car again. Widgets missing from the scene leave
 * null members, so users of them test first. Clicks, held buttons and the confirm key all end in
 * onButton, which turns an action number into input flags on PlayerCar, a pause or resume, or a
 * level change request. Turn events arrive through a subscription that lasts as long as the
 * object.
 */
#include "game/ui/in_game_state.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/navigation.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/common/events.h"
#include "game/common/player_data.h"
#include "game/common/utility.h"
#include "game/road/path_generator.h"
#include "game/ui/game_port.h"
#include "game/ui/gui_manager.h"
#include "game/ui/race_sprites.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/race_run.h"

namespace game {

namespace {

// A null parent is reported like a missing child, so one absent panel brings a warning for each
// widget sought below it. The caller gets null and carries on.
eng::SceneObject* lookup(const eng::SceneObject* below, const char* name) {
    eng::SceneObject* o = below ? Utility::FindChild(below, name) : nullptr;
    if (!o) eng::Log::warning(std::string("[ui] race screen: \"") + name + "\" not found");
    return o;
}

// Tells two failures apart in the log: lookup reports a missing object, and the warning here means
// the object exists without the wanted component.
template <class T>
T* lookupComponent(const eng::SceneObject* below, const char* name) {
    eng::SceneObject* o = lookup(below, name);
    if (!o) return nullptr;
    T* c = o->getComponent<T>();
    if (!c)
        eng::Log::warning(std::string("[ui] race screen: \"") + name + "\" lacks its component");
    return c;
}

}  // namespace

InGameState::InGameState() : GuiState(ST_INGAME) {
    registerRaceSprites();
    // The road's turn arrow, while this is the current screen.
    mTurnListener = Events<NextTurnEvent>::subscribe([this](const NextTurnEvent& e) {
        // The subscription outlasts a single race, so events that come while another state is
        // current must leave the arrow alone. HasInstance is asked first so that GetInstance is
        // not reached without a manager.
        if (!GuiManager::HasInstance() || GuiManager::GetInstance().GetCurrentState() != this)
            return false;
        setImageDir(e.code);
        return true;
    });
}

// The listener captures this, so it must be removed before the object goes, or a later event would
// call into freed memory.
InGameState::~InGameState() { Events<NextTurnEvent>::unsubscribe(mTurnListener); }

bool InGameState::carInversed() const { return mPlayerCar && mPlayerCar->isInversed(); }

// The 0 given without a level falls outside both time checks in Update: the warning sound needs
// more than 0 and hudTick10 needs more than 10.
float InGameState::remainTime() const { return mGameLevel ? mGameLevel->getRemainTime() : 0.0f; }

// Without a level the run counts as not ended, so the panel acts as a pause panel with Resume
// enabled.
bool InGameState::gameEnded() const { return mGameLevel && mGameLevel->isGameEnded(); }

bool InGameState::panelOpen() const { return mPausePanel && mPausePanel->activeSelf(); }

void InGameState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    InitWith(std::move(info), nullptr, nullptr);
}

void InGameState::InitWith(std::shared_ptr<GuiStateChangeInfo> info, RaceRun* level,
                           PlayerCar* car) {
    GuiState::Init(std::move(info));
    mGameLevel = level ? level : RaceRun::current();
    // The fallback car comes from the level chosen just above, so passing only a level also
    // selects that level's own car.
    mPlayerCar = car ? car : (mGameLevel ? mGameLevel->getPlayerCar() : nullptr);
    if (!mGameLevel) eng::Log::warning("[ui] race screen opened without a race level");

    mInfoTimer = 0;
    mWheelDown = false;
    mDropTime = 0.0f;
    // A race opens with the same countdown as a resume: Update sees a value above 0 and runs
    // updateCountdown, which starts the game at the end.
    mResumeTime = 3.15f;
    mDragRotation = mDropRotation = mCumulativeRotation = mWheelRotation = 0.0f;
    // The factor scales the wheel's travel: 1 allows -180 to 180 degrees, 2 allows -360 to 360.
    // wheelUpdate divides by the upper limit, so a larger factor needs more turning for full
    // steer.
    minWheelAngle = -180.0f * PlayerData::get().getSensivity(true);
    maxWheelAngle = 180.0f * PlayerData::get().getSensivity(true);

    bindUi();

    if (mDirImage) mDirImage->setEnabled(false);
    mDirState = 0;
    for (int code = 0; code < 7; ++code)
        if (const char* sprite = arrowSprite(code))
            mArrowSprites[code] = eng::Resources::load<eng::Texture>(sprite);

    float target = mGameLevel ? mGameLevel->getTargetRange() : 0.0f;
    // The cast drops the fraction, so 1999.9 shows as "1999 m".
    if (mDistText) mDistText->setText(std::to_string(static_cast<int>(target)) + " m");
    if (mTimeText) mTimeText->setText(Utility::formatTime(remainTime()));
    if (mInfoText) mInfoText->setText("");
    if (mInfoBack) mInfoBack->setEnabled(false);

    // Must run after bindUi, whose pointers it uses, and before layoutFor, which reads the
    // mController it sets.
    setupControls();
    bindLayout();
    applyLayout(layoutFor(mController, eng::Input::lastDevice()));
}

// Clears the widget links before searching, so that a missing root leaves nulls instead of
// pointers into an earlier scene.
void InGameState::bindUi() {
    mGamePanel = mPausePanel = nullptr;
    mUpButton = mDownButton = mLeftButton = mRightButton = mPauseButton = mResumeButton =
        mExitButton = mRetryButton = nullptr;
    mWheelImage = mDirImage = mIbreImage = mTimeBack = mInfoBack = nullptr;
    mSpeedText = mDistText = mTimeText = mInfoText = mResumeText = nullptr;
    mDistanceText = mAvgSpeedText = mBustedText = mDriftText = mFlyText = nullptr;
    mKillText = mPenaltyText = mCheckText = mScoreText = mMoneyText = nullptr;
    mDistSlider = mTimeSlider = nullptr;
    mWheelTrans = nullptr;

    eng::SceneObject* root = eng::SceneObject::find("_gameUI");
    if (!root) {
        eng::Log::warning("[ui] race screen: \"_gameUI\" not found");
        return;
    }
    mGamePanel = lookup(root, "GamePanel");
    if (mGamePanel) mGamePanel->setActive(true);
    mPausePanel = lookup(root, "PausePanel");
    if (mPausePanel) mPausePanel->setActive(false);
    mResumeText = lookupComponent<eng::ui::Text>(root, "ResumeText");
    // Visible from the start because Init has set the countdown running; updateCountdown hides it
    // when the time is up.
    if (mResumeText) mResumeText->sceneObject().setActive(true);

    const eng::SceneObject* game = mGamePanel;
    const eng::SceneObject* pause = mPausePanel;
    mUpButton = lookupComponent<eng::ui::Button>(game, "UpButton");
    mDownButton = lookupComponent<eng::ui::Button>(game, "DownButton");
    mLeftButton = lookupComponent<eng::ui::Button>(game, "LeftButton");
    mRightButton = lookupComponent<eng::ui::Button>(game, "RightButton");
    mDistText = lookupComponent<eng::ui::Text>(game, "distText");
    mTimeText = lookupComponent<eng::ui::Text>(game, "timeText");
    mInfoText = lookupComponent<eng::ui::Text>(game, "infoText");
    mSpeedText = lookupComponent<eng::ui::Text>(game, "speedText");
    mDistSlider = lookupComponent<eng::ui::Slider>(game, "progressSlider");
    mTimeSlider = lookupComponent<eng::ui::Slider>(game, "timerSlider");
    // Searched below the time slider rather than the whole panel, so an equally named child of
    // another widget can't be picked.
    mTimeBack = lookupComponent<eng::ui::Image>(mTimeSlider ? &mTimeSlider->sceneObject() : nullptr,
                                                "Background");
    mInfoBack = lookupComponent<eng::ui::Image>(game, "infoPanel");
    mDistanceText = lookupComponent<eng::ui::Text>(pause, "DistanceText");
    mAvgSpeedText = lookupComponent<eng::ui::Text>(pause, "AvgSpeedText");
    mBustedText = lookupComponent<eng::ui::Text>(pause, "BustedText");
    mDriftText = lookupComponent<eng::ui::Text>(pause, "DriftText");
    mFlyText = lookupComponent<eng::ui::Text>(pause, "FlyText");
    mKillText = lookupComponent<eng::ui::Text>(pause, "KillText");
    mPenaltyText = lookupComponent<eng::ui::Text>(pause, "PenaltyText");
    mCheckText = lookupComponent<eng::ui::Text>(pause, "CheckText");
    mScoreText = lookupComponent<eng::ui::Text>(pause, "ScoreText");
    mMoneyText = lookupComponent<eng::ui::Text>(pause, "MoneyText");
    mWheelImage = lookupComponent<eng::ui::Image>(game, "wheelImage");
    mIbreImage = lookupComponent<eng::ui::Image>(game, "ibreImage");
    mDirImage = lookupComponent<eng::ui::Image>(game, "dirImage");
    mPauseButton = lookupComponent<eng::ui::Button>(game, "PauseButton");
    mResumeButton = lookupComponent<eng::ui::Button>(pause, "ResumeButton");
    mExitButton = lookupComponent<eng::ui::Button>(pause, "ExitButton");
    mRetryButton = lookupComponent<eng::ui::Button>(pause, "RetryButton");
}

void InGameState::Deinit() {
    // The UI goes with the race scene; drop the links so nothing outlives it.
    GuiState::Deinit();
    mGameLevel = nullptr;
    mPlayerCar = nullptr;
    mWheelDown = false;
    mLayoutRects.clear();
    mTouchControls = mKeyHints = nullptr;
}

// Steering comes first, then dial and layout, countdown, confirm key and ticked refreshes. A
// resume confirmed here therefore starts counting down on the next call.
void InGameState::Update() {
    // 1 is tilt and 2 is the wheel. Button steering needs no step here, as onButton sets its flags
    // when the pointer events arrive.
    if (mController == 1)
        gyroUpdate();
    else if (mController == 2)
        wheelUpdate();

    takometerUpdate();
    updateLayout();

    if (mResumeTime > 0.0f) updateCountdown();

    // Keyboard and gamepad way out of the panel: Return / A acts as the panel's
    // live button (Resume while it can, else Exit), unless UI navigation already
    // pressed a focused button with that key.
    if (panelOpen() && !eng::ui::Navigation::submittedThisFrame()) {
        using eng::Input;
        bool confirm =
            Input::getKeyDown(eng::Key::Return) || Input::getKeyDown(eng::Key::KeypadEnter);
        for (int pad = 0; pad < Input::gamepadCount() && !confirm; ++pad)
            confirm = Input::gamepadButtonDown(eng::PadButton::A, pad);
        // setPause refuses to resume an ended run, so confirm has to mean Exit there.
        if (confirm) onButton(gameEnded() ? kExit : kResume);
    }

    GamePort* gm = GamePort::get();
    // The rest is paced by the port's ticks; without a port these refreshes don't run.
    if (!gm) return;
    float left = remainTime();
    if (gm->GetTick1()) {
        setImageDir(carInversed() ? NextTurnEvent::kWrongWay : NextTurnEvent::kClear);
        // The sound covers the last ten seconds: 10.0 left plays it, while 10.1 and 0 do not.
        if (left > 0.0f && left <= 10.0f && mPlayerCar) mPlayerCar->playPenaltySound(true, false);
    }
    if (gm->GetTick4()) hudTick4();
    if (gm->GetTick10() && left > 10.0f) hudTick10();
}

// The pedal and steer codes come in pairs: the first sets a static PlayerCar flag, which holds
// until the let-go code clears it. Unknown numbers are ignored.
void InGameState::onButton(int i) {
    switch (i) {
        case kThrottleDown:
            PlayerCar::iup = true;
            break;
        case kThrottleUp:
            PlayerCar::iup = false;
            break;
        case kBrakeDown:
            PlayerCar::idown = true;
            break;
        case kBrakeUp:
            PlayerCar::idown = false;
            break;
        case kLeftDown:
            PlayerCar::ileft = true;
            break;
        case kLeftUp:
            PlayerCar::ileft = false;
            break;
        case kRightDown:
            PlayerCar::iright = true;
            break;
        case kRightUp:
            PlayerCar::iright = false;
            break;
        case kPause:
            setPause(true);
            break;
        case kResume:
            setPause(false);
            break;
        // Exit is pressed from the paused panel, so the pause is lifted before the level change; a
        // time scale left at 0 would otherwise carry over.
        case kExit: {
            if (GamePort* gm = GamePort::get())
                gm->_SetPaused(false);
            else
                eng::Time::setTimeScale(1.0f);
            LevelChangeInfo menu;
            menu.levelName = "MenuLevel";
            if (LevelPort* levels = LevelPort::get()) levels->SetLevelChangeInfo(menu);
            break;
        }
        case kRetry: {
            // With no level there is no request to repeat, so nothing happens and the pause stays
            // as it is.
            if (!mGameLevel) break;
            // Held in a local copy, so the request handed on below does not refer to the level
            // being replaced.
            LevelChangeInfo again = mGameLevel->getRequest();
            if (GamePort* gm = GamePort::get())
                gm->_SetPaused(false);
            else
                eng::Time::setTimeScale(1.0f);
            if (LevelPort* levels = LevelPort::get()) levels->SetLevelChangeInfo(again);
            break;
        }
        default:
            break;
    }
}

}  // namespace game
