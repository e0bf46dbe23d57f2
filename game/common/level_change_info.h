#pragma once
// A request to change level and, for a race, the settings of the run.
#include <string>

namespace game {

struct LevelChangeInfo {
    std::string levelName;
    std::string carType;
    int gameType = 0;
    int timeLimit = 0;
    float distanceLimit = 0.0f;
    int contollerType = 0;
    int aiCount = 0;
    float bonusRatio = 0.0f;
    bool doubleWay = false;
};

}  // namespace game
