#pragma once
// The settings of a race on the first road that no time or distance limit ends:
// the measured runs of the traffic benchmarks and the allocation test.
#include "game/common/level_change_info.h"

namespace bench_support {

inline game::LevelChangeInfo endlessRace(int aiCount, bool twoWay) {
    game::LevelChangeInfo info;
    info.levelName = "GameLevel01";
    info.carType = "5Golf";
    info.timeLimit = 100000;
    info.distanceLimit = 1e9f;
    info.bonusRatio = 1.0f;
    info.aiCount = aiCount;
    info.doubleWay = twoWay;
    return info;
}

}  // namespace bench_support
