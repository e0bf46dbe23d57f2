#pragma once
// The main menu: shows "MainPanel", the title screen the about screen and the
// options (without a screen to return to) lead back to. Its "PlayButton" goes on
// to the car selection and "AboutButton" to the about screen, so it is no dead end.
#include "game/ui/gui_state.h"

namespace eng {
class SceneObject;
namespace ui {
class Button;
}
}  // namespace eng

namespace game {

class MainMenuState : public GuiState {
  public:
    MainMenuState() : GuiState(ST_MAINMENU) {}
    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    void Deinit() override;

    eng::SceneObject* mPanel = nullptr;
    eng::ui::Button* mPlayButton = nullptr;
    eng::ui::Button* mAboutButton = nullptr;
};

}  // namespace game
