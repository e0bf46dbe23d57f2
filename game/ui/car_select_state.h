#pragma once
// The first menu screen: browse the showroom, see each car's ratings, unlock a
// car with credits, watch a rewarded video, go on to the road selection.
#include <string>

#include "engine/core/math.h"
#include "game/ui/gui_state.h"

namespace eng {
class Camera;
class SceneObject;
namespace ui {
class Button;
class RawImage;
class Slider;
class Text;
}  // namespace ui
}  // namespace eng

namespace game {

class CarSelectState : public GuiState {
public:
    CarSelectState() : GuiState(ST_CARSELECT) {}

    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    void Deinit() override;
    void Update() override;
    /// Asks "Exit Game?".
    void escPressed() override;
    void AdShown(bool rewarded) override;
    void AdFinished(bool rewarded) override;

    /// 0 select, 2 previous, 3 next, 4 buy, 5 exit, 10 yes, 11 no, -1 options, -2 advert.
    void onButton(int i);
    /// Shows the car at carIndex: arrows, lock, price, rating bars.
    void updateSelection();
    /// Opens the dialog: a question (yes / no) or a notice (`warning`: one centred button).
    void showConfirmation(const std::string& txt, bool warning);
    /// Applies mButtonStates to the buttons.
    void setButtonStates();
    /// After the menu level reset carIndex while this screen is open: show the
    /// new car and put the camera in front of it.
    void refreshAfterReset();

    /// Where the show camera stands for car `index`.
    static eng::Vec3 cameraTarget(int index);

    static int carIndex;
    static bool mAdShowState;

    eng::SceneObject* mPanel = nullptr;
    eng::Camera* mShowCamera = nullptr;
    eng::ui::Button* mSelectButton = nullptr;
    eng::ui::Button* mExitButton = nullptr;
    eng::ui::Button* mPrevButton = nullptr;
    eng::ui::Button* mNextButton = nullptr;
    eng::ui::Button* mBuyButton = nullptr;
    eng::ui::Button* mSettingsButton = nullptr;
    eng::ui::Button* mAdButton = nullptr;
    eng::ui::Text* mMoneyText = nullptr;
    eng::ui::Text* mPriceText = nullptr;
    eng::ui::RawImage* mAdImage = nullptr;
    eng::ui::RawImage* mLockImage = nullptr;
    eng::ui::RawImage* mPlusLogo = nullptr;
    bool mButtonStates = true;
    bool mLastButtonStates = true;
    float mAdImageTimer = 0.0f;
    eng::ui::Slider* mStat1Slider = nullptr;
    eng::ui::Slider* mStat2Slider = nullptr;
    eng::ui::Slider* mStat3Slider = nullptr;
    eng::ui::Slider* mStat4Slider = nullptr;
    eng::SceneObject* mYesNoPanel = nullptr;
    eng::ui::Button* mYesButton = nullptr;
    eng::ui::Button* mNoButton = nullptr;
    eng::ui::Text* mYesNoText = nullptr;
};

}  // namespace game
