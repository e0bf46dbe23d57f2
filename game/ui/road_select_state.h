#pragma once
// The second menu screen: browse the roads, unlock one with credits, choose the
// traffic density and direction (each raises the payout bonus) and start the race.
#include <string>

#include "engine/core/math.h"
#include "game/ui/selection_screen.h"

namespace eng {
class Camera;
class SceneObject;
namespace ui {
class Button;
class RawImage;
class Text;
}  // namespace ui
}  // namespace eng

namespace game {

class RoadSelectState : public SelectionScreen {
  public:
    RoadSelectState() : SelectionScreen(ST_ROADSELECT) {}

    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    void Deinit() override;
    void Update() override;
    /// Back to the car selection.
    void escPressed() override;
    void AdShown(bool rewarded) override;
    void AdFinished(bool rewarded) override;

    /// 0 start, 1 back, 2 previous, 3 next, 4 buy, 5 density, 6 lanes, 10 yes, 11 no, -1 options,
    /// -2 advert.
    static constexpr int kStart = 0, kBack = 1, kDensity = 5,
                         kLanes = 6;  // besides the shared codes
    void onButton(int i) override;

  protected:
    bool shownUnlocked() const override;
    int shownPrice() const override;
    void unlockShown() override;
    const char* shownNoun() const override { return "road"; }
    eng::ui::Button* chooseButton() const override { return mStartButton; }

  public:
    /// Shows the road at roadIndex: arrows, lock, price, camera, bonus.
    void updateSelection();
    void setButtonStates();
    /// Density label, then the bonus.
    void onTrafficChange();
    /// Direction label, then the bonus.
    void onLaneChange();
    /// bonus = (density + direction) x 10 + the road's part; text "%" bonus " ".
    void updateBonusRate();

    /// The road's part of the bonus: 40 for road 3, 70 for road 4, else 10 x index.
    static int roadBonus(int index);
    /// Where the second show camera stands for road `index`.
    static eng::Vec3 cameraPosition(int index);

    static int roadIndex;
    int trafficDensity = 1;
    int trafficTypeIndex = 1;
    int bonus = 0;
    eng::ui::Button* mStartButton = nullptr;
    eng::ui::Button* mBackButton = nullptr;
    eng::ui::Button* mDensityButton = nullptr;
    eng::ui::Button* mLaneButton = nullptr;
    eng::ui::Text* mBonusText = nullptr;
};

}  // namespace game
