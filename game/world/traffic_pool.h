#pragma once
// What the traffic cars share with the race level above them: the pool
// counters, the spawn cool-down, the run's direction mode and the player's car.
// The race level owns the values (GameLevel::aiCount ... refer to these) and
// fills doubleWay and playerCar when it builds a run. The lane arrays are the
// road generator's (PathGenerator::roadOffsets ... refer to them).
#include <vector>

namespace game {

class BaseVehicle;
class PlayerCarView;

/// The road's lane offsets from its spline (m, + right of the road's direction),
/// measured by the road generator from the scene's lane markers.
struct RoadLanes {
    static std::vector<float> roadOffsets;       ///< every lane (one-way traffic)
    static std::vector<float> roadRightOffsets;  ///< lanes of oncoming traffic
    static std::vector<float> roadLeftOffsets;   ///< lanes of the player's direction
    static float laneW;                          ///< lane width
};

struct TrafficPool {
    /// Traffic cars built for the run.
    static int aiCount;
    /// Traffic cars in play.
    static int activeCount;
    /// Traffic cars in play driving against the road's direction.
    static int oppositeCount;
    /// Cool-down before the next parked car may enter play (s).
    static float resetTime;
    /// Two-way traffic in this run.
    static bool doubleWay;
    /// The run's player car (null outside a race).
    static PlayerCarView* playerCar;
    /// Every vehicle of the run, the player's car first (null outside a race).
    static const std::vector<BaseVehicle*>* vehicles;

    /// Clears every value (start and end of a run).
    static void clear();
};

}  // namespace game
