// The touch controls: pedal and steer buttons held by any number of fingers,
// the steering wheel turned by one finger, and tilt steering.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_hook.h"
#include "engine/ui/ui_rect.h"
#include "game/common/curve_source.h"
#include "game/common/player_data.h"
#include "game/ui/anchor_presets.h"
#include "game/ui/game_port.h"
#include "game/ui/in_game_state.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/race_run.h"

namespace game {

namespace {

using eng::ui::PointerEventType;

eng::ui::UiRect* rectOf(eng::Component* c) {
    return c ? c->sceneObject().getComponent<eng::ui::UiRect>() : nullptr;
}

// Loads the current anchors into a plain layout, lets SetAnchor apply the preset and offset, then
// writes anchors and position back. Fractions of x and y are dropped.
void anchorAt(eng::Component* c, AnchorPresets preset, float x, float y) {
    eng::ui::UiRect* r = rectOf(c);
    if (!r) return;
    RectLayout l;
    l.anchorMin = r->anchorMin();
    l.anchorMax = r->anchorMax();
    SetAnchor(l, preset, static_cast<int>(x), static_cast<int>(y));
    r->setAnchorMin(l.anchorMin);
    r->setAnchorMax(l.anchorMax);
    r->setAnchoredPosition(l.anchoredPosition);
}

// Moves the widget relative to the anchors it already has, so any anchorAt call for the same
// widget has to come first.
void place(eng::Component* c, float x, float y) {
    if (eng::ui::UiRect* r = rectOf(c)) r->setAnchoredPosition({x, y});
}

void hide(eng::Component* c) {
    if (c) c->sceneObject().setActive(false);
}

// Reuses a hook already on the object and adds one only when there is none.
eng::ui::PointerHook* hookOf(eng::Component* c) {
    if (!c) return nullptr;
    auto* h = c->sceneObject().getComponent<eng::ui::PointerHook>();
    return h ? h : c->sceneObject().addComponent<eng::ui::PointerHook>();
}

}  // namespace

void InGameState::setupButtonInput(eng::ui::Button* b, int actionClickIndex) {
    if (!b) return;
    // The listener captures this, so the state must outlive any click on the button.
    b->onClick.addListener([this, actionClickIndex] { onButton(actionClickIndex); });
}

// Turns presses into one held state. With two fingers, the first down sends the enter action, the
// second sends nothing, the first lift sends nothing, and the last lift sends the exit action.
// Both entries share the holder list, which lives as long as they do.
void InGameState::setupButtonInput(eng::ui::Button* b, int actionEnterIndex, int actionExitIndex) {
    eng::ui::PointerHook* hook = hookOf(b);
    if (!hook) return;
    // Several fingers may hold one button: it lets go when the last one lifts.
    auto holders = std::make_shared<std::vector<int>>();
    hook->addEntry(PointerEventType::PointerDown, [this, holders, actionEnterIndex](
                                                      const eng::ui::PointerEventData& e) {
        // A repeated press of the same pointer must not be listed twice, or its single lift would
        // leave an entry behind and the button held.
        if (std::find(holders->begin(), holders->end(), e.pointerId) != holders->end()) return;
        holders->push_back(e.pointerId);
        if (holders->size() == 1) onButton(actionEnterIndex);
    });
    hook->addEntry(PointerEventType::PointerUp,
                   [this, holders, actionExitIndex](const eng::ui::PointerEventData& e) {
                       auto it = std::find(holders->begin(), holders->end(), e.pointerId);
                       // A lift whose press was not recorded here is ignored, so it can't send a
                       // stray exit action.
                       if (it == holders->end()) return;
                       holders->erase(it);
                       if (holders->empty()) onButton(actionExitIndex);
                   });
}

void InGameState::setupWheelInput() {
    eng::ui::PointerHook* hook = hookOf(mWheelImage);
    if (!hook) return;
    hook->addEntry(PointerEventType::PointerDown,
                   [this](const eng::ui::PointerEventData& e) { onWheelPointer(kWheelDown, e); });
    hook->addEntry(PointerEventType::PointerUp,
                   [this](const eng::ui::PointerEventData& e) { onWheelPointer(kWheelUp, e); });
    hook->addEntry(PointerEventType::Drag,
                   [this](const eng::ui::PointerEventData& e) { onWheelPointer(kWheelDrag, e); });
}

void InGameState::setupControls() {
    setupButtonInput(mPauseButton, kPause);
    setupButtonInput(mResumeButton, kResume);
    setupButtonInput(mExitButton, kExit);
    setupButtonInput(mRetryButton, kRetry);
    // Disabled until updateCountdown reaches its end, so the opening countdown can't be
    // interrupted with this button.
    if (mPauseButton) mPauseButton->setInteractable(false);

    mWheelTrans = rectOf(mWheelImage);
    // Without a level this falls back to 0, the button controls.
    mController = mGameLevel ? mGameLevel->getControllerType() : 0;

    setupButtonInput(mUpButton, kThrottleDown, kThrottleUp);
    setupButtonInput(mDownButton, kBrakeDown, kBrakeUp);

    bool mirrored = PlayerData::get().reversedCtrl() > 0;
    // Mirroring swaps the corners the controls hang from. This has to precede layoutControls,
    // whose offsets are measured from those corners.
    if (mirrored) {
        anchorAt(mLeftButton, AnchorPresets::BottomRight, 0, 0);
        anchorAt(mRightButton, AnchorPresets::BottomRight, 0, 0);
        anchorAt(mUpButton, AnchorPresets::BottomLeft, 0, 0);
        anchorAt(mDownButton, AnchorPresets::BottomLeft, 0, 0);
        anchorAt(mWheelImage, AnchorPresets::BottomRight, 0, 0);
    }
    // An unknown controller keeps the positions it has and gets no steering input; the pedals are
    // already wired above.
    if (mController < 0 || mController > 2) return;
    layoutControls(mirrored);

    if (mController == kControlButtons) {
        setupButtonInput(mLeftButton, kLeftDown, kLeftUp);
        setupButtonInput(mRightButton, kRightDown, kRightUp);
    } else if (mController == kControlWheel) {
        setupWheelInput();
    }
}

// Offsets count from the anchored corner, so controls on the right use negative x. Mirroring swaps
// distances as well as signs to keep the order: the left button sits at 100 and the right at 280,
// or at -280 and -100 when mirrored, with left still on the left.
void InGameState::layoutControls(bool mirrored) {
    const float m = mirrored ? -1.0f : 1.0f;
    switch (mController) {
        case kControlButtons:
            place(mLeftButton, mirrored ? -280.0f : 100.0f, 100.0f);
            place(mRightButton, mirrored ? -100.0f : 280.0f, 100.0f);
            place(mUpButton, mirrored ? 280.0f : -100.0f, 100.0f);
            place(mDownButton, mirrored ? 100.0f : -280.0f, 100.0f);
            hide(mWheelImage);
            break;
        case kControlTilt:
            hide(mLeftButton);
            hide(mRightButton);
            place(mUpButton, -100.0f * m, 100.0f);
            // Tilt frees the steering side, so the brake moves to the corner opposite the
            // throttle: throttle at -100 from the right and brake at 100 from the left, or the
            // reverse when mirrored. This replaces the anchor set in setupControls.
            anchorAt(mDownButton, mirrored ? AnchorPresets::BottomRight : AnchorPresets::BottomLeft,
                     100.0f * m, 100.0f);
            hide(mWheelImage);
            break;
        case kControlWheel:
            hide(mLeftButton);
            hide(mRightButton);
            place(mUpButton, mirrored ? 280.0f : -100.0f, 100.0f);
            place(mDownButton, mirrored ? 100.0f : -280.0f, 100.0f);
            place(mWheelImage, 175.0f * m, 150.0f);
            break;
        default:
            break;
    }
}

void InGameState::onWheelPointer(int type, const eng::ui::PointerEventData& e) {
    // One finger holds the wheel; others touching it meanwhile are ignored.
    if (type == kWheelDown) {
        // A second finger must not take over the grip, since that would reset the reference angle
        // in the middle of a turn.
        if (mWheelDown) return;
        mWheelPointer = e.pointerId;
    } else if (!mWheelDown || e.pointerId != mWheelPointer) {
        return;
    }
    onWheel(type, e.position);
}

// Uses the first touch that lies inside the wheel, and the mouse position when none does.
void InGameState::onWheel(int type) {
    eng::Vec2 point = eng::Input::mousePosition();
    for (int i = 0; i < eng::Input::touchCount(); ++i) {
        const eng::Touch& t = eng::Input::getTouch(i);
        if (mWheelTrans && mWheelTrans->containsScreenPoint(t.position)) {
            point = t.position;
            break;
        }
    }
    onWheel(type, point);
}

void InGameState::onWheel(int type, eng::Vec2 point) {
    eng::Vec2 centre = mWheelTrans ? mWheelTrans->screenPivot() : eng::Vec2(0.0f);
    float angle = std::atan2(point.y - centre.y, point.x - centre.x) * 57.29578f;
    // atan2 gives -180 to 180 degrees; this shifts the result to 0 to 360, so -90 becomes 270.
    if (angle < 0.0f) angle += 360.0f;
    switch (type) {
        case kWheelDown:
            mWheelDown = true;
            // Only the grip angle is stored. mCumulativeRotation is kept, so grabbing the wheel
            // while it swings back continues from where it stands.
            mDragRotation = angle;
            break;
        case kWheelUp:
            mWheelDown = false;
            mDropTime = 0.0f;
            mWheelRotation = 0.0f;
            // Remembers where the wheel was let go; wheelUpdate runs it back to 0 from there while
            // mDropTime goes from 0 to 1.
            mDropRotation = mCumulativeRotation;
            break;
        case kWheelDrag: {
            if (!mWheelDown) break;
            float a = angle - mDragRotation;
            if (a < 0.0f) a += 360.0f;
            // Takes the shorter way round when the angle wraps. Gripped at 10 and moving from 15
            // to 5 degrees, a goes from 5 to 355; the raw step of 350 becomes -10. This holds
            // while one event turns less than half a circle.
            float step = a - mWheelRotation;
            if (step > 180.0f) step -= 360.0f;
            if (step < -180.0f) step += 360.0f;
            // Follows the finger even when the total below is clamped, so turning back from the
            // limit takes effect at once.
            mWheelRotation = a;
            mCumulativeRotation =
                std::clamp(mCumulativeRotation + step, minWheelAngle, maxWheelAngle);
            break;
        }
        default:
            break;
    }
}

void InGameState::wheelUpdate() {
    float dt = eng::Time::deltaTime();
    float angle = mCumulativeRotation;
    if (!mWheelDown && mDropTime < 1.0f) {
        // The return takes a quarter of a second at an even rate: let go at 90 degrees, the wheel
        // is at 45 after 0.125 s. The cap at 1 makes it end exactly on 0.
        mDropTime = std::min(mDropTime + 4.0f * dt, 1.0f);
        angle = mDropRotation * (1.0f - mDropTime);
        mCumulativeRotation = angle;
    }
    if (mWheelTrans) {
        // Blend the angle itself rather than a rotation, so turns past half a
        // circle (low sensitivity) keep their direction in the picture.
        float r = mWheelTrans->rotation();
        // Moves the picture part of the way towards the angle, half of it for a dt of 0.0625. The
        // cap at 1 prevents overshoot on long frames. Steering below uses the real angle, not this
        // smoothed one.
        mWheelTrans->setRotation(r + (angle - r) * std::min(8.0f * dt, 1.0f));
    }
    // Angles grow anticlockwise, so the sign is flipped to make a left turn negative: 90 of 180
    // degrees gives -0.5. The test avoids dividing by zero.
    if (maxWheelAngle != 0.0f) PlayerCar::isteer = -mCumulativeRotation / maxWheelAngle;
}

void InGameState::gyroUpdate() {
    float x = eng::Input::acceleration().x;
    // The sign is split off so that the curve sees only the size of the tilt and both sides
    // respond alike.
    float s = x < 0.0f ? -1.0f : 1.0f;
    GamePort* gm = GamePort::get();
    CurveSource* curves = gm ? gm->GetCurveSource() : nullptr;
    float c =
        curves ? curves->mGyroCurve.Evaluate(std::fabs(x)) : std::min(std::fabs(x) * 2.0f, 1.0f);
    // Without a curve source a tilt of 0.3 gives 0.6 and 0.5 or more gives 1. The limit comes
    // after the sensitivity, so 0.6 times 2 ends at 1.
    PlayerCar::isteer = std::clamp(s * c * PlayerData::get().getSensivity(false), -1.0f, 1.0f);
}

}  // namespace game
