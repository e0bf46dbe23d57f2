#pragma once
// The race scene's level: one timed run of the player's car on the endless
// road. Builds the player car and the traffic pool, runs the run clock (time
// added at each distance target, a 5 s wind-down after the time is up),
// changes the music when a track ends and pays the score out when left.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "game/core/level.h"
#include "game/vehicles/race_run.h"
#include "game/world/traffic_pool.h"

namespace eng {
class Model;
class SceneObject;
}  // namespace eng

namespace game {

class BaseVehicle;
class EntityManager;
class PlayerCar;

class GameLevel : public Level, public RaceRun {
  public:
    explicit GameLevel(std::string name);
    ~GameLevel() override;

    void Init(const LevelChangeInfo* info) override;
    void Deinit() override;
    void Update() override;
    void FixedUpdate() override;

    /// Vehicle 0 of the entity manager (null before the car is built).
    PlayerCar* getPlayerCar() const override;
    /// The vehicle component on `obj`, or null.
    BaseVehicle* getVehicle(const eng::SceneObject* obj) const override;
    EntityManager* getEntityManager() const override { return mEntityManager.get(); }
    int getControllerType() const override { return mControllerType; }
    bool isDoubleWay() const { return mDoubleWay; }
    float getRemainTime() const override { return mGameTime; }
    float getTotalTime() const override { return mTotalTime; }
    float getTargetRange() const override { return mGameTargetDistance; }
    /// Elapsed fraction of the current stretch.
    float getRemainTimeRatio() const override {
        return mGameTimeLimit != 0.0f ? 1.0f - mGameTime / mGameTimeLimit : 1.0f;
    }
    float getBonusRatio() const override { return mBonusRatio; }
    /// The request this run was started with (a retry asks for it again).
    const LevelChangeInfo& getRequest() const override { return mRequest; }
    bool isGameEnded() const override { return mGameTime <= extraTime; }
    /// Credits earned by the run so far: max(0, trunc(bonus x (score - penalty score))).
    int getMoneyEarned() const override;
    /// The car model name of the run.
    const std::string& getCarType() const { return mCarType; }

    PlayerCar* addPlayerCar(const eng::Model* model);
    BaseVehicle* addAICar(const eng::Model* model, const eng::Vec3& position);
    BaseVehicle* addNextAI(int type, int index, const eng::Vec3& position);
    /// Starts a random music track; later tracks never repeat the one just played.
    void playNextTrack(bool first);
    /// Time is up: the car stops taking input and coasts through the wind-down.
    void endCurrentGame();
    /// Adds the earnings to the credits and stores them.
    void saveScores();

    /// Credits for a score, a penalty score and a bonus ratio.
    static int moneyFor(float bonusRatio, int score, int penaltyScore);

    static constexpr float extraTime = -5.0f;
    // The pool's counters and cool-down, shared with the traffic cars.
    static inline int& aiCount = TrafficPool::aiCount;
    static inline int& activeCount = TrafficPool::activeCount;
    static inline int& oppositeCount = TrafficPool::oppositeCount;
    static inline float& resetTime = TrafficPool::resetTime;

    std::unique_ptr<EntityManager> mEntityManager;
    float mGameTime = 0.0f;
    float mGameTimeAdd = 0.0f;
    float mGameTimeLimit = 0.0f;
    float mTotalTime = 0.0f;
    float mGameTargetDistance = 0.0f;
    float mBonusRatio = 0.0f;
    bool mDoubleWay = false;
    int mControllerType = 0;
    float mNextSongTime = 0.0f;
    LevelChangeInfo mRequest;  // the run's settings as requested

  protected:
    std::string mCarType;
};

}  // namespace game
