#pragma once
// The race scene's level. This first cut keeps the run settings of the
// request; the run itself (cars, traffic, clock, music, earnings) arrives
// with the race work.
#include "game/core/level.h"

namespace game {

class GameLevel : public Level {
public:
    explicit GameLevel(std::string name) : Level(std::move(name)) {}
    void Init(const LevelChangeInfo* info) override;
    void Deinit() override;

    int getControllerType() const { return mControllerType; }
    bool isDoubleWay() const { return mDoubleWay; }
    float getRemainTime() const { return mGameTime; }
    float getTotalTime() const { return mTotalTime; }
    float getTargetRange() const { return mGameTargetDistance; }
    float getBonusRatio() const { return mBonusRatio; }
    /// The car model name of the run.
    const std::string& getCarType() const { return mCarType; }

protected:
    float mGameTime = 0.0f;
    float mGameTimeAdd = 0.0f;
    float mGameTimeLimit = 0.0f;
    float mTotalTime = 0.0f;
    float mGameTargetDistance = 0.0f;
    float mBonusRatio = 0.0f;
    bool mDoubleWay = false;
    int mControllerType = 0;
    std::string mCarType;
};

}  // namespace game
