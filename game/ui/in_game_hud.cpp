// The head-up display: speed and needle every frame; distance, time, bars and
// the info messages on the clock's 4- and 10-per-second ticks.
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/common/utility.h"
#include "game/road/path_generator.h"
#include "game/ui/in_game_state.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/race_run.h"

namespace game {

namespace {

// Equal minimum and maximum anchors pin the box to one point of its parent, and `position` is the
// offset from there: {0.5, 1} with {0, -50} is 50 units below the top centre.
void placeInfo(eng::ui::Image* back, eng::Vec2 anchor, eng::Vec2 position) {
    if (!back) return;
    if (auto* r = back->sceneObject().getComponent<eng::ui::UiRect>()) {
        r->setAnchorMin(anchor);
        r->setAnchorMax(anchor);
        r->setAnchoredPosition(position);
    }
}

// Exactly 0.5 already counts as the upper half and aligns left.
void alignBy(eng::ui::Text* t, float value) {
    if (t)
        t->setAlignment(value < 0.5f ? eng::ui::TextAnchor::MiddleRight
                                     : eng::ui::TextAnchor::MiddleLeft);
}

}  // namespace

// Null for an unlisted code makes setImageDir leave the image's sprite as it is.
const char* InGameState::arrowSprite(int code) {
    switch (code) {
        case NextTurnEvent::kLeft90:
            return "Textures/left90";
        case NextTurnEvent::kRight90:
            return "Textures/right90";
        case NextTurnEvent::kWrongWay:
            return "Textures/noway";
        case NextTurnEvent::kCrossing:
            return "Textures/pass";
        case NextTurnEvent::kLeft45:
            return "Textures/left45";
        case NextTurnEvent::kRight45:
            return "Textures/right45";
        default:
            return nullptr;
    }
}

void InGameState::takometerUpdate() {
    if (!mPlayerCar) return;
    // The cast drops the fraction and abs the sign, so -3.7 shows as 3.
    if (mSpeedText)
        mSpeedText->setText(std::to_string(std::abs(static_cast<int>(mPlayerCar->getSpeed()))));
    if (mIbreImage) {
        // The needle turns from 160 degrees at rest to -110 at maxRpm; half the revs give 25. A
        // zero maxRpm counts as ratio 0 instead of dividing by zero.
        float ratio = mPlayerCar->maxRpm != 0.0f ? mPlayerCar->curRpm / mPlayerCar->maxRpm : 0.0f;
        if (auto* r = mIbreImage->sceneObject().getComponent<eng::ui::UiRect>())
            r->setRotation(160.0f - 270.0f * ratio);
    }
}

void InGameState::hudTick4() {
    float left = remainTime();
    // Returning here leaves the distance, the time and both bars at their last values.
    if (left <= 0.0f) {
        if (mInfoBack) mInfoBack->setEnabled(true);
        if (mInfoText) mInfoText->setText("Finish!");
        return;
    }
    if (left <= 10.0f) {
        if (mInfoBack) mInfoBack->setEnabled(true);
        if (mInfoText) mInfoText->setText(Utility::formatTime(left));
        placeInfo(mInfoBack, {0.5f, 1.0f}, {0.0f, -50.0f});
    }
    float target = mGameLevel ? mGameLevel->getTargetRange() : 0.0f;
    float done = mPlayerCar ? mPlayerCar->getDistanceTraveled() : 0.0f;
    if (mDistText) mDistText->setText(std::to_string(static_cast<int>(target - done)) + "m");
    if (mTimeText) mTimeText->setText(Utility::formatTime(left));
    // With a target of 2000 and 500 done, the text reads "1500m" and the bar stands at 0.25.
    // Without a level the target is 0, and progress stays 0 instead of dividing by it.
    float progress = target != 0.0f ? done / target : 0.0f;
    float elapsed = mGameLevel ? mGameLevel->getRemainTimeRatio() : 0.0f;
    if (mDistSlider) mDistSlider->setValue(progress);
    if (mTimeSlider) mTimeSlider->setValue(elapsed);
    // Align by the bars' own values, so a clamped bar and its text agree.
    alignBy(mDistText, mDistSlider ? mDistSlider->value() : progress);
    alignBy(mTimeText, mTimeSlider ? mTimeSlider->value() : elapsed);
    if (mTimeBack)
        mTimeBack->setColor(left > 10.0f ? Utility::mColor : eng::Color{1.0f, 0.0f, 0.0f, 1.0f});
}

void InGameState::hudTick10() {
    std::string text;
    if (mPlayerCar) {
        // One message at a time, in the order kills, penalty, drift, fly: a drift during a penalty
        // is not shown. Values below 1 count as no event.
        if (int v = mPlayerCar->getCurrentKills(); v >= 1)
            text = "Casualty +" + std::to_string(v);
        else if (int p = mPlayerCar->getCurrentPenalty(); p >= 1)
            text = "Penalty +" + std::to_string(p);
        else if (int d = mPlayerCar->getCurrentDrift(); d >= 1)
            text = "Drift +" + std::to_string(d);
        else if (int f = mPlayerCar->getCurrentFly(); f >= 1)
            text = "Fly " + std::to_string(f) + "m";
    }
    if (!text.empty()) {
        // Each tick with an event restarts the hold. After the last one the text stays for ten
        // empty ticks, about a second, and the eleventh clears it.
        mInfoTimer = 10;
        if (mInfoText) mInfoText->setText(text);
    } else if (mInfoTimer > 0) {
        --mInfoTimer;
    } else if (mInfoText) {
        mInfoText->setText("");
    }
    // Taken from the text after the update above, so the background goes off on the same tick that
    // empties it.
    bool shown = mInfoText && !mInfoText->text().empty();
    if (mInfoBack) mInfoBack->setEnabled(shown);
    placeInfo(mInfoBack, {0.0f, 1.0f}, {145.0f, -120.0f});
}

void InGameState::setImageDir(int state) {
    // -1 withdraws only state 3; with 5 showing, the call returns and the arrow stays. Other
    // states are replaced by passing a new code, and 0 hides the image.
    if (state == -1) {
        if (mDirState != 3) return;
        mDirState = 0;
        if (mDirImage) mDirImage->setEnabled(false);
        return;
    }
    // Stored even when the image stays hidden in the last ten seconds, since the -1 case compares
    // against it.
    mDirState = state;
    if (mDirImage) mDirImage->setEnabled(state >= 1 && remainTime() > 10.0f);
    // The range check guards the index into mArrowSprites. A code without an entry there falls
    // back to the path from arrowSprite.
    if (state >= 0 && state < 7 && mArrowSprites[state] && mDirImage)
        mDirImage->setSprite(mArrowSprites[state]);
    else if (const char* sprite = arrowSprite(state); sprite && mDirImage)
        mDirImage->setSprite(std::string(sprite));
}

}  // namespace game
