/*
 * Shows the credits panel while the state is active and leaves through its back button.
 */
#include "game/ui/credits_state.h"

#include "engine/ui/button.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_panel.h"

namespace game {

void CreditsState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    GuiState::Init(std::move(info));
    mPanel = menu::findPanel("AboutPanel");
    if (mPanel) mPanel->setActive(true);
    mBackButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "BackButton");
    if (mBackButton) mBackButton->onClick.addListener([this] { onButton(0); });
}

void CreditsState::onButton(int i) {
    if (i == 0) GuiManager::GetInstance().LoadState(ST_MAINMENU, nullptr);
}

void CreditsState::Deinit() {
    mInfo = nullptr;
    if (mPanel) {
        // The panel is only hidden, not destroyed, so a listener left on it would still call this
        // state, and the next Init would add a second one.
        if (mBackButton) mBackButton->onClick.removeAllListeners();
        mPanel->setActive(false);
    }
}

}  // namespace game
