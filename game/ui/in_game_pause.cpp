// The pause / results panel and the countdown back to the race.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/common/utility.h"
#include "game/ui/game_port.h"
#include "game/ui/in_game_state.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/race_run.h"

namespace game {

namespace {

// Goes through the game port when there is one, otherwise sets the engine time scale to 0 or 1.
// gamePaused picks its source the same way, so the two agree.
void pauseGame(bool pause) {
    if (GamePort* gm = GamePort::get())
        gm->_SetPaused(pause);
    else
        eng::Time::setTimeScale(pause ? 0.0f : 1.0f);
}

bool gamePaused() {
    GamePort* gm = GamePort::get();
    return gm ? gm->IsPaused() : eng::Time::timeScale() == 0.0f;
}

std::string oneDecimal(double v) {
    // One decimal, halves away from zero.
    char buf[48];
    // Rounds before printing because "%.1f" alone usually sends exact ties to the even digit: 0.25
    // becomes 2.5, then 3, and prints "0.3" instead of "0.2".
    std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10.0) / 10.0);
    return buf;
}

void setText(eng::ui::Text* t, const std::string& s) {
    if (t) t->setText(s);
}

}  // namespace

// Starting from 3.15, "3" shows until 2.5, "2" until 1.5, "1" until 0.5, then "GO!". A slightly
// negative last step still rounds to 0.
std::string InGameState::countdownText(float resumeTime) {
    // Nearest integer, halves to the even neighbour.
    long n = std::lrint(static_cast<double>(resumeTime));
    return n == 0 ? std::string("GO!") : std::to_string(n);
}

void InGameState::setPause(bool pause) {
    if (pause) {
        pauseGame(true);
        if (mGamePanel) mGamePanel->setActive(false);
        if (mPausePanel) mPausePanel->setActive(true);
        writeResults();
        // The layout's optional title tells a pause from the end of the run.
        if (eng::SceneObject* t =
                mPausePanel ? Utility::FindChild(mPausePanel, "TitleText") : nullptr)
            if (auto* label = t->getComponent<eng::ui::Text>())
                label->setText(gameEnded() ? "RESULTS" : "PAUSED");
        if (mResumeButton) mResumeButton->setInteractable(!gameEnded());
        if (mRetryButton) mRetryButton->sceneObject().setActive(gameEnded());
        // Cancels a countdown under way; otherwise updateCountdown would unpause the game behind
        // the open panel.
        mResumeTime = 0.0f;
        if (mResumeText) mResumeText->sceneObject().setActive(false);
        return;
    }
    // A finished run can't resume, and a closed panel means there is nothing to resume, so a
    // repeated request doesn't restart the countdown. panelOpen also guarantees the pointer used
    // next.
    if (gameEnded() || !panelOpen()) return;
    mPausePanel->setActive(false);
    // The game stays paused here; updateCountdown releases it when this runs out.
    mResumeTime = 3.15f;
    if (mResumeText) mResumeText->sceneObject().setActive(true);
}

void InGameState::SetPaused(bool pause) {
    if (pause) setPause(true);
}

// During the countdown the game still counts as paused, so this asks for a resume, which setPause
// ignores.
void InGameState::escPressed() { setPause(!gamePaused()); }

void InGameState::updateCountdown() {
    GamePort* gm = GamePort::get();
    // Without a port the unscaled delta is needed, since pausing there sets the time scale to 0.
    mResumeTime -= gm ? gm->GetTick() : eng::Time::unscaledDeltaTime();
    setText(mResumeText, countdownText(mResumeTime));
    if (mResumeTime > 0.0f) return;
    pauseGame(false);
    if (mGamePanel) mGamePanel->setActive(true);
    // setupControls disables this button, so the opening countdown must finish before the player
    // can pause.
    if (mPauseButton) mPauseButton->setInteractable(true);
    if (mResumeText) mResumeText->sceneObject().setActive(false);
    mResumeTime = 0.0f;
}

void InGameState::writeResults() {
    if (!mPlayerCar) return;
    const PlayerCar& car = *mPlayerCar;
    float total = mGameLevel ? mGameLevel->getTotalTime() : 0.0f;
    // Before any run time is counted the average is shown as 0.0 rather than a division by zero.
    double avg = total > 0.0f ? car.getTotalDistanceTraveled() / total * Utility::ms2kmh : 0.0;
    float bonus = mGameLevel ? mGameLevel->getBonusRatio() : 1.0f;
    // Subtracting 0.999 keeps float error from losing a percent: 1.15f is just under 1.15, so
    // subtracting 1 would truncate to 14, while this gives 15.
    int percent = static_cast<int>(std::trunc((static_cast<double>(bonus) - 0.999) * 100.0));
    setText(mDistanceText, oneDecimal(car.getTotalDistanceTraveled() * 0.001) + " km");
    setText(mAvgSpeedText, oneDecimal(avg) + " kmh");
    setText(mBustedText, "+" + std::to_string(car.getBustedCars()));
    setText(mDriftText, "+" + std::to_string(car.getDriftScore()));
    setText(mFlyText, "+" + std::to_string(car.getFlyScore()));
    setText(mKillText, std::to_string(car.getTotalKills()) + " x -50");
    setText(mPenaltyText, "-" + std::to_string(car.getTotalPenalty()));
    setText(mCheckText, std::to_string(car.getCheckpointCt()) + " x +50");
    setText(mScoreText, std::to_string(car.getScore()) + " +%" + std::to_string(percent));
    setText(mMoneyText, std::to_string(mGameLevel ? mGameLevel->getMoneyEarned() : 0));
}

}  // namespace game
