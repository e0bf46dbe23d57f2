#include "game/ui/main_menu_state.h"

#include "engine/core/scene_object.h"
#include "game/ui/menu_panel.h"

namespace game {

void MainMenuState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    GuiState::Init(std::move(info));
    mPanel = menu::findPanel("MainPanel");
    if (mPanel) mPanel->setActive(true);
}

void MainMenuState::Deinit() {
    mInfo = nullptr;
    if (mPanel) mPanel->setActive(false);
}

}  // namespace game
