/*
 * Shows the main menu panel and links its two buttons to the car selection and credits states.
 * Init finds the widgets by name and Deinit undoes its work.
 */
#include "game/ui/main_menu_state.h"

#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_panel.h"

namespace game {

void MainMenuState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    GuiState::Init(std::move(info));
    mPanel = menu::findPanel("MainPanel");
    if (mPanel) mPanel->setActive(true);
    mPlayButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "PlayButton");
    mAboutButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "AboutButton");
    if (mPlayButton)
        mPlayButton->onClick.addListener(
            [] { GuiManager::GetInstance().LoadState(ST_CARSELECT, nullptr); });
    if (mAboutButton)
        mAboutButton->onClick.addListener(
            [] { GuiManager::GetInstance().LoadState(ST_CREDITS, nullptr); });
}

void MainMenuState::Deinit() {
    mInfo = nullptr;
    // Init adds a listener on each visit; if old ones stayed, one click on a later visit would
    // load the state twice.
    for (eng::ui::Button* b : {mPlayButton, mAboutButton})
        if (b) b->onClick.removeAllListeners();
    mPlayButton = mAboutButton = nullptr;
    if (mPanel) mPanel->setActive(false);
}

}  // namespace game
