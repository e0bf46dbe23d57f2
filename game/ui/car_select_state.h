#pragma once
// The first menu screen: browse the showroom, see each car's ratings, unlock a
// car with credits, watch a rewarded video, go on to the road selection.
#include <string>

#include "engine/core/math.h"
#include "game/ui/selection_screen.h"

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

class CarSelectState : public SelectionScreen {
  public:
    CarSelectState() : SelectionScreen(ST_CARSELECT) {}

    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    void Deinit() override;
    void Update() override;
    /// Asks "Exit Game?".
    void escPressed() override;
    void AdShown(bool rewarded) override;
    void AdFinished(bool rewarded) override;

    /// 0 select, 2 previous, 3 next, 4 buy, 5 exit, 10 yes, 11 no, -1 options, -2 advert.
    static constexpr int kSelect = 0, kEscape = 5;  // besides the shared codes
    void onButton(int i) override;

  protected:
    bool shownUnlocked() const override;
    int shownPrice() const override;
    void unlockShown() override;
    const char* shownNoun() const override { return "vehicle"; }
    eng::ui::Button* chooseButton() const override { return mSelectButton; }
    void answerYes(const std::string& caption) override;

  public:
    /// Shows the car at carIndex: arrows, lock, price, rating bars.
    void updateSelection();
    /// Applies mButtonStates to the buttons.
    void setButtonStates();
    /// After the menu level reset carIndex while this screen is open: show the
    /// new car and put the camera in front of it.
    void refreshAfterReset();

    /// Where the show camera stands for car `index`.
    static eng::Vec3 cameraTarget(int index);

    static int carIndex;
    static bool mAdShowState;

    eng::ui::Button* mSelectButton = nullptr;
    eng::ui::Button* mExitButton = nullptr;
    eng::ui::Slider* mStat1Slider = nullptr;
    eng::ui::Slider* mStat2Slider = nullptr;
    eng::ui::Slider* mStat3Slider = nullptr;
    eng::ui::Slider* mStat4Slider = nullptr;
};

}  // namespace game
