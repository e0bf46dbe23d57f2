#pragma once
// The settings of a race on the first road that no time or distance limit ends:
// the measured runs of the traffic benchmarks and the allocation test.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "game/common/level_change_info.h"
#include "game/road/road_components.h"
#include "tests/support/game_headless.h"

namespace bench_support {

// The headless game with the road's components, seed 7 and a save file of its own
// (named after `prefsStem` and the process); returns the file, for removal.
inline std::filesystem::path startRaceGame(const std::string& prefsStem) {
    game::test::startGameHeadless();
    game::registerRoadComponents();
    eng::Random::seed(7);
    auto prefs =
        std::filesystem::temp_directory_path() / (prefsStem + std::to_string(::getpid()) + ".json");
    eng::Prefs::open(prefs.string());
    return prefs;
}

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
