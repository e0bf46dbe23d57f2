#pragma once
// The run in progress as the layers below the race level read it: the player's
// car, the clock and the distance target, the earnings so far. The race level
// is one; the level manager registers how to reach the current one, so the
// road, cameras and HUD never reach into the level manager themselves.
#include "game/common/level_change_info.h"

namespace eng {
class SceneObject;
}

namespace game {

class BaseVehicle;
class EntityManager;
class PlayerCar;

class RaceRun {
  public:
    virtual ~RaceRun() = default;

    virtual PlayerCar* getPlayerCar() const = 0;
    /// The vehicle component on `obj`, or null.
    virtual BaseVehicle* getVehicle(const eng::SceneObject* obj) const = 0;
    /// The run's vehicles; index 0 is the player's car.
    virtual EntityManager* getEntityManager() const = 0;
    virtual int getControllerType() const = 0;
    virtual float getRemainTime() const = 0;
    virtual float getTotalTime() const = 0;
    virtual float getTargetRange() const = 0;
    /// Elapsed fraction of the current stretch.
    virtual float getRemainTimeRatio() const = 0;
    virtual float getBonusRatio() const = 0;
    /// The request this run was started with (a retry asks for it again).
    virtual const LevelChangeInfo& getRequest() const = 0;
    virtual bool isGameEnded() const = 0;
    /// Credits earned by the run so far.
    virtual int getMoneyEarned() const = 0;

    /// The race being played now, or null (no level manager, or not a race level).
    static RaceRun* current() { return sCurrent ? sCurrent() : nullptr; }
    /// Registered by the level manager.
    static void setCurrentSource(RaceRun* (*source)()) { sCurrent = source; }

  private:
    static RaceRun* (*sCurrent)();
};

}  // namespace game
