/*
 * Leads from the start-up scene to the next level: Init starts a routine on the GameManager, and
 * the routine posts a request that LevelManager carries out in a later LateUpdate.
 */
#include "game/core/loading_level.h"

#include "engine/core/log.h"
#include "game/core/game_manager.h"
#include "game/core/level_manager.h"

namespace game {

void LoadingLevel::Init(const LevelChangeInfo* info) {
    std::optional<LevelChangeInfo> copy;
    // The routine resumes after Init has returned, so it owns a copy instead of keeping the
    // caller's pointer.
    if (info) copy = *info;
    GameManager* gm = GameManager::GetInstance();
    if (!gm) {
        eng::Log::warning(
            "[game] LoadingLevel: no root component to wait on; menu requested at once");
        LevelChangeInfo menu;
        menu.levelName = "MenuLevel";
        LevelManager::GetInstance().SetLevelChangeInfo(copy ? *copy : menu);
        return;
    }
    gm->startRoutine(setLevelChangeInfo(std::move(copy)));
}

eng::Routine LoadingLevel::setLevelChangeInfo(std::optional<LevelChangeInfo> info) {
    co_await eng::waitForSeconds(0.1f);
    if (!info) {
        info.emplace();
        info->levelName = "MenuLevel";
    }
    LevelManager::GetInstance().SetLevelChangeInfo(*info);
}

}  // namespace game
