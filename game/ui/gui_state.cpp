#include "game/ui/gui_state.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/core/level_manager.h"
#include "game/ui/utility.h"

namespace game {

void GuiState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    mInfo = std::move(info);
    // The menu layout reset: only "BackPanel" stays up; each screen then opens its own panel.
    if (!LevelManager::mInstance) return;
    Level* level = LevelManager::GetInstance().GetCurrentLevel();
    eng::SceneObject* content = level ? level->GetLevelContent() : nullptr;
    eng::SceneObject* ui = content ? Utility::FindChild(content, "_menuUI") : nullptr;
    if (!ui) return;
    for (eng::Transform* t : ui->transform().children()) {
        eng::SceneObject& child = t->sceneObject();
        child.setActive(child.name() == "BackPanel");
    }
}

void GuiState::Deinit() { mInfo.reset(); }

}  // namespace game
