/*
 * Runs the showroom around one static index. The arrows change carIndex and call updateSelection,
 * which reads the lock, price and ratings again, while Update eases the camera towards the same
 * index every frame and so needs no notice of the change. Adverts work through mButtonStates:
 * AdShown applies it at once, AdFinished leaves that to the next Update. Init adds the listeners
 * for this screen's own buttons and Deinit removes them.
 */
#include "game/ui/car_select_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "game/common/asset_manager.h"
#include "game/common/audio_port.h"
#include "game/common/player_data.h"
#include "game/ui/game_port.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_controls.h"
#include "game/ui/menu_panel.h"

namespace game {

// Static, so the chosen car outlives this state object and the screen opens on it again.
int CarSelectState::carIndex = 0;
bool CarSelectState::mAdShowState = false;

// The camera stops are 20 units apart along negative x: index 3 gives (-60, 4.5, 10).
eng::Vec3 CarSelectState::cameraTarget(int index) {
    return {-20.0f * static_cast<float>(index), 4.5f, 10.0f};
}

void CarSelectState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    GuiState::Init(std::move(info));
    bindShared("SelectCarPanel", "showCamera");
    // Set directly, not eased, so the screen opens in front of the chosen car without a sweep.
    if (mShowCamera) mShowCamera->transform().setLocalPosition(cameraTarget(carIndex));

    using eng::ui::Button;
    using eng::ui::Slider;
    using menu::findComponentBelow;
    eng::SceneObject* ui = eng::SceneObject::find("_menuUI");
    mSelectButton = findComponentBelow<Button>(mPanel, "SelectButton");
    mExitButton = findComponentBelow<Button>(mPanel, "ExitButton");
    // The rating bars are searched from the "_menuUI" object, the buttons above from this screen's
    // panel.
    mStat1Slider = findComponentBelow<Slider>(ui, "Stat1Slider");
    mStat2Slider = findComponentBelow<Slider>(ui, "Stat2Slider");
    mStat3Slider = findComponentBelow<Slider>(ui, "Stat3Slider");
    mStat4Slider = findComponentBelow<Slider>(ui, "Stat4Slider");
    menu::listen(mSelectButton, [this] { onButton(kSelect); });
    menu::listen(mExitButton, [this] { escPressed(); });

    updateSelection();
}

void CarSelectState::updateSelection() {
    AssetManager& assets = AssetManager::GetInstance();
    PlayerData& data = PlayerData::get();
    // These limits match the checks in onButton: with 5 cars, next is off at index 4 and previous
    // at index 0.
    menu::setInteractable(mNextButton, carIndex < assets.getTotalUserCars() - 1);
    menu::setInteractable(mPrevButton, carIndex > 0);
    const std::string& name = assets.getUserCar(carIndex);
    bool available = data.isVehicleAvailable(carIndex);
    menu::setText(mNameText, AssetManager::getDisplayName(name));
    menu::showUnlocked(available, mSelectButton, mBuyButton, mLockImage, mPriceText);
    if (!available) {
        menu::setText(mPriceText, std::to_string(data.getPrice(name)));
        // Each locked car shown restarts the advert image's blinking, which Update counts down.
        mAdImageTimer = 2.5f;
    }
    CarStats st = data.getStats(name);
    // Ratings are scaled by a hundredth for the bars, so 75 sets a slider to 0.75.
    if (mStat1Slider) mStat1Slider->setValue(st.acceleration * 0.01f);
    if (mStat2Slider) mStat2Slider->setValue(st.topspeed * 0.01f);
    if (mStat3Slider) mStat3Slider->setValue(st.braking * 0.01f);
    if (mStat4Slider) mStat4Slider->setValue(st.handling * 0.01f);
}

void CarSelectState::onButton(int i) {
    AssetManager& assets = AssetManager::GetInstance();
    switch (i) {
        case kSelect:
            GuiManager::GetInstance().LoadState(ST_ROADSELECT, nullptr);
            break;
        case kPrevious:
            if (carIndex > 0) {
                --carIndex;
                updateSelection();
            }
            break;
        case kNext:
            if (carIndex < assets.getTotalUserCars() - 1) {
                ++carIndex;
                updateSelection();
            }
            break;
        case kEscape:
            escPressed();
            break;
        default:
            handleSharedButton(i);
            break;
    }
}

void CarSelectState::answerYes(const std::string& caption) {
    // The question is recognised by its caption, so the text in escPressed must keep the word
    // "Exit" or yes would no longer quit.
    if (caption.find("Exit") != std::string::npos) eng::Engine::requestQuit();
}

bool CarSelectState::shownUnlocked() const {
    return PlayerData::get().isVehicleAvailable(carIndex);
}
int CarSelectState::shownPrice() const {
    return PlayerData::get().getPrice(AssetManager::GetInstance().getUserCar(carIndex));
}
void CarSelectState::unlockShown() { PlayerData::get().setVehicleState(carIndex, true); }

void CarSelectState::escPressed() {
    // The exit question is asked only when escapeDialog reports that it did not deal with the key
    // itself.
    if (!escapeDialog()) showConfirmation("Exit Game?", false);
}

void CarSelectState::setButtonStates() {
    // Recorded first, so Update sees no difference and does not apply the same state again every
    // frame.
    mLastButtonStates = mButtonStates;
    for (eng::ui::Button* b : {mSelectButton, mExitButton, mPrevButton, mNextButton, mBuyButton,
                               mSettingsButton, mAdButton})
        menu::setInteractable(b, mButtonStates);
    // The loop treats all buttons alike, so the arrows' limits at the ends of the list have to be
    // worked out again after it.
    updateSelection();
}

void CarSelectState::AdShown(bool /*rewarded*/) {
    mButtonStates = false;
    setButtonStates();
    AudioPort::get().setMusicVolume(0.0f);
}

void CarSelectState::AdFinished(bool rewarded) {
    mButtonStates = true;
    mAdShowState = rewarded;
    menu::setText(mMoneyText, std::to_string(PlayerData::get().money()));
    // AdShown muted the music; the player's own volume is read back from the saved data, so
    // nothing had to be remembered in between.
    AudioPort::get().setMusicVolume(PlayerData::get().musicVolume());
}

void CarSelectState::Update() {
    float dt = eng::Time::deltaTime();
    if (mShowCamera) {
        eng::Transform& t = mShowCamera->transform();
        eng::Vec3 cur = t.localPosition();
        // Moves a share of the remaining way: a tenth at 0.02 s per frame. The cap at 1 keeps
        // frames longer than 0.2 s from overshooting the target.
        t.setLocalPosition(cur + (cameraTarget(carIndex) - cur) * std::min(1.0f, 5.0f * dt));
    }
    // The absolute sine keeps alpha between 0 and 1, pulsing about every 1.6 seconds.
    menu::setAlpha(mPlusLogo, std::fabs(std::sin(2.0f * eng::Time::timeSinceLevelLoad())));
    if (mButtonStates != mLastButtonStates) setButtonStates();
    browseWithArrows();
    // Counting down from 2.5, the image shows from 2.5 to 2, 1.5 to 1 and 0.5 to 0: three flashes,
    // then it stays hidden.
    menu::setShown(mAdImage, mAdImageTimer > 0.0f && std::fmod(mAdImageTimer, 1.0f) < 0.5f);
    mAdImageTimer -= dt;
}

void CarSelectState::refreshAfterReset() {
    if (!mPanel) return;
    if (mShowCamera) mShowCamera->transform().setLocalPosition(cameraTarget(carIndex));
    updateSelection();
}

void CarSelectState::Deinit() {
    // The info is released even when no panel was bound; the rest of the cleanup needs one.
    mInfo = nullptr;
    if (!mPanel) return;
    menu::unlisten(mSelectButton);
    menu::unlisten(mExitButton);
    unbindShared();
}

}  // namespace game
