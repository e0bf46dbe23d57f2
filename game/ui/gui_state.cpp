#include "game/ui/gui_state.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/common/utility.h"
#include "game/ui/game_port.h"

namespace game {

void GuiState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    mInfo = std::move(info);
    // The menu layout reset: only "BackPanel" stays up; each screen then opens its own panel.
    LevelPort* levels = LevelPort::get();
    eng::SceneObject* content = levels ? levels->GetCurrentLevelContent() : nullptr;
    eng::SceneObject* ui = content ? Utility::FindChild(content, "_menuUI") : nullptr;
    if (!ui) return;
    for (eng::Transform* t : ui->transform().children()) {
        eng::SceneObject& child = t->sceneObject();
        child.setActive(child.name() == "BackPanel");
    }
}

void GuiState::Deinit() { mInfo.reset(); }

}  // namespace game
