#include "game/ui/gui_state.h"

namespace game {

// The menu layout reset of the base Init arrives with the screens.
void GuiState::Init(std::shared_ptr<GuiStateChangeInfo> info) { mInfo = std::move(info); }
void GuiState::Deinit() { mInfo.reset(); }

}  // namespace game
