/*
 * Runs the menu screen where a road and its traffic are picked before a race. Init binds the
 * controls; from then on button presses, and the arrow keys read in Update, arrive in onButton,
 * which changes the choice and redraws what depends on it. Each change of road, density or
 * direction ends in updateBonusRate, so the bonus on screen is the one sent with the race. Deinit
 * takes the listeners off again, since they hold this object.
 */
#include "game/ui/road_select_state.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/raw_image.h"
#include "game/common/asset_manager.h"
#include "game/common/audio_port.h"
#include "game/common/level_change_info.h"
#include "game/common/player_data.h"
#include "game/ui/car_select_state.h"
#include "game/ui/game_port.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_controls.h"
#include "game/ui/menu_panel.h"

namespace game {

// Static, so the chosen road outlives a visit to this screen, while Init puts density and
// direction back to 1.
int RoadSelectState::roadIndex = 0;

int RoadSelectState::roadBonus(int index) {
    if (index == 3) return 40;
    if (index == 4) return 70;
    return 10 * index;
}

// Road 0 gives x 500, road 2 gives 0 and road 3 gives -250: each step to the next road moves the
// camera 250 towards negative x.
eng::Vec3 RoadSelectState::cameraPosition(int index) {
    return {500.0f - 250.0f * static_cast<float>(index), 10.0f, -300.0f};
}

void RoadSelectState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    GuiState::Init(std::move(info));
    trafficDensity = 1;
    trafficTypeIndex = 1;
    // Comes before the searches below, which start from the mPanel it finds.
    bindShared("SelectRoadPanel", "showCamera2");

    using eng::ui::Button;
    using menu::findComponentBelow;
    mBonusText = findComponentBelow<eng::ui::Text>(mPanel, "bonusText");
    mStartButton = findComponentBelow<Button>(mPanel, "StartButton");
    mBackButton = findComponentBelow<Button>(mPanel, "BackButton");
    mDensityButton = findComponentBelow<Button>(mPanel, "densityButton");
    mLaneButton = findComponentBelow<Button>(mPanel, "laneButton");
    menu::listen(mStartButton, [this] { onButton(kStart); });
    menu::listen(mBackButton, [this] { onButton(kBack); });
    menu::listen(mDensityButton, [this] { onButton(kDensity); });
    menu::listen(mLaneButton, [this] { onButton(kLanes); });

    onTrafficChange();
    onLaneChange();
    updateSelection();
}

void RoadSelectState::updateSelection() {
    AssetManager& assets = AssetManager::GetInstance();
    PlayerData& data = PlayerData::get();
    // The arrows stop at the ends: with five roads, Next works for indices 0 to 3 and Previous for
    // 1 to 4.
    menu::setInteractable(mNextButton, roadIndex < assets.getTotalRoads() - 1);
    menu::setInteractable(mPrevButton, roadIndex > 0);
    const std::string& name = assets.getRoad(roadIndex);
    bool available = data.isRoadAvailable(roadIndex);
    menu::setText(mNameText, AssetManager::getDisplayName(name));
    menu::showUnlocked(available, mStartButton, mBuyButton, mLockImage, mPriceText);
    if (!available) {
        menu::setText(mPriceText, std::to_string(data.getPrice(name)));
        // Starts the advert picture's blinking, which Update runs down; each call for a locked
        // road starts it afresh.
        mAdImageTimer = 2.5f;
    }
    if (mShowCamera) mShowCamera->transform().setLocalPosition(cameraPosition(roadIndex));
    updateBonusRate();
}

// Normal two-way traffic on road 3 gives (1 + 1) x 10 + 40 = 60; the most, on road 4, is (2 + 1) x
// 10 + 70 = 100.
void RoadSelectState::updateBonusRate() {
    bonus = (trafficDensity + trafficTypeIndex) * 10 + roadBonus(roadIndex);
    menu::setText(mBonusText, "%" + std::to_string(bonus) + " ");
}

void RoadSelectState::onTrafficChange() {
    static const char* kLabels[] = {"Low", "Normal", "High"};
    if (trafficDensity >= 0 && trafficDensity <= 2)
        menu::setText(menu::buttonLabel(mDensityButton), kLabels[trafficDensity]);
    updateBonusRate();
}

void RoadSelectState::onLaneChange() {
    menu::setText(menu::buttonLabel(mLaneButton), trafficTypeIndex == 0 ? "One-Way" : "Two-Way");
    updateBonusRate();
}

void RoadSelectState::onButton(int i) {
    AssetManager& assets = AssetManager::GetInstance();
    switch (i) {
        case kStart: {
            int car = CarSelectState::carIndex;
            menu::setShown(mPanel, false);
            LevelChangeInfo request;
            request.levelName = "GameLevel0" + std::to_string(roadIndex + 1);
            request.distanceLimit = 1000.0f;
            request.gameType = 0;
            request.timeLimit = 60;
            // Turns the percentage into a factor: a bonus of 60 becomes 1.6.
            request.bonusRatio = static_cast<float>(bonus) * 0.01f + 1.0f;
            request.carType = assets.getUserCar(car);
            request.contollerType = PlayerData::get().controller();
            request.doubleWay = trafficTypeIndex > 0;
            request.aiCount = trafficDensity;
            if (LevelPort* levels = LevelPort::get()) levels->SetLevelChangeInfo(request);
            break;
        }
        case kBack:
            GuiManager::GetInstance().LoadState(ST_CARSELECT, nullptr);
            break;
        case kPrevious:
            if (roadIndex > 0) {
                --roadIndex;
                updateSelection();
            }
            break;
        case kNext:
            if (roadIndex < assets.getTotalRoads() - 1) {
                ++roadIndex;
                updateSelection();
            }
            break;
        case kDensity:
            // Goes round 1, 2, 0, 1, so the value stays a valid index into kLabels.
            trafficDensity = trafficDensity >= 2 ? 0 : trafficDensity + 1;
            onTrafficChange();
            break;
        case kLanes:
            trafficTypeIndex = trafficTypeIndex >= 1 ? 0 : trafficTypeIndex + 1;
            onLaneChange();
            break;
        default:
            handleSharedButton(i);
            break;
    }
}

bool RoadSelectState::shownUnlocked() const { return PlayerData::get().isRoadAvailable(roadIndex); }
int RoadSelectState::shownPrice() const {
    return PlayerData::get().getPrice(AssetManager::GetInstance().getRoad(roadIndex));
}
// Changes only the ownership; handleSharedButton takes the credits before this call and stores the
// data after it.
void RoadSelectState::unlockShown() { PlayerData::get().setRoadState(roadIndex, true); }

void RoadSelectState::escPressed() {
    if (!escapeDialog()) GuiManager::GetInstance().LoadState(ST_CARSELECT, nullptr);
}

void RoadSelectState::setButtonStates() {
    // Marks the state as handled, or Update would call this again every frame.
    mLastButtonStates = mButtonStates;
    for (eng::ui::Button* b : {mStartButton, mBackButton, mDensityButton, mLaneButton, mNextButton,
                               mPrevButton, mBuyButton, mSettingsButton, mAdButton})
        menu::setInteractable(b, mButtonStates);
    // Runs last because the loop sets the arrows without regard to the ends of the list; this puts
    // that limit back.
    updateSelection();
}

void RoadSelectState::AdShown(bool /*rewarded*/) {
    mButtonStates = false;
    setButtonStates();
    AudioPort::get().setMusicVolume(0.0f);
}

void RoadSelectState::AdFinished(bool rewarded) {
    // Only the flag changes here; the next Update sees it differ from mLastButtonStates and turns
    // the controls on.
    mButtonStates = true;
    CarSelectState::mAdShowState = rewarded;
    menu::setText(mMoneyText, std::to_string(PlayerData::get().money()));
    AudioPort::get().setMusicVolume(PlayerData::get().musicVolume());
}

void RoadSelectState::Update() {
    menu::setAlpha(mPlusLogo, std::fabs(std::sin(2.0f * eng::Time::timeSinceLevelLoad())));
    if (mButtonStates != mLastButtonStates) setButtonStates();
    browseWithArrows();
    // From 2.5 the picture shows while the timer runs from 2.5 to 2.0, 1.5 to 1.0 and 0.5 to 0.
    // The test above zero keeps it hidden afterwards, as the timer goes on falling.
    menu::setShown(mAdImage, mAdImageTimer > 0.0f && std::fmod(mAdImageTimer, 1.0f) < 0.5f);
    mAdImageTimer -= eng::Time::deltaTime();
}

void RoadSelectState::Deinit() {
    mInfo = nullptr;
    if (!mPanel) return;
    for (eng::ui::Button* b : {mStartButton, mBackButton, mDensityButton, mLaneButton})
        menu::unlisten(b);
    unbindShared();
}

}  // namespace game
