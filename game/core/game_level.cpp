#include "game/core/game_level.h"

#include "engine/core/log.h"

namespace game {

void GameLevel::Init(const LevelChangeInfo* info) {
    if (!info) {
        eng::Log::warning("[game] race level \"" + mName + "\" built without run settings");
        return;
    }
    mControllerType = info->contollerType;
    mDoubleWay = info->doubleWay;
    mTotalTime = 0.0f;
    mGameTime = mGameTimeAdd = mGameTimeLimit = static_cast<float>(info->timeLimit);
    mGameTargetDistance = info->distanceLimit;
    mBonusRatio = info->bonusRatio;
    mCarType = info->carType;
}

void GameLevel::Deinit() { Level::Deinit(); }

}  // namespace game
