#pragma once
// The credits: shows "AboutPanel"; its "BackButton" leads to the main menu.
#include "game/ui/gui_state.h"

namespace eng {
class SceneObject;
namespace ui {
class Button;
}
}  // namespace eng

namespace game {

class CreditsState : public GuiState {
  public:
    CreditsState() : GuiState(ST_CREDITS) {}
    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    void Deinit() override;
    /// 0: the main menu; other values do nothing.
    void onButton(int i);

    eng::SceneObject* mPanel = nullptr;
    eng::ui::Button* mBackButton = nullptr;
};

}  // namespace game
