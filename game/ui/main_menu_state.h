#pragma once
// The main menu: shows "MainPanel" and binds nothing.
#include "game/ui/gui_state.h"

namespace eng {
class SceneObject;
}

namespace game {

class MainMenuState : public GuiState {
public:
    MainMenuState() : GuiState(ST_MAINMENU) {}
    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    void Deinit() override;

    eng::SceneObject* mPanel = nullptr;
};

}  // namespace game
