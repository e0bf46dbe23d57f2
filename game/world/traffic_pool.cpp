/*
 * Holds the traffic's shared counters and links and the road's lane offsets as statics, which
 * outlive a run unless reset.
 */
#include "game/world/traffic_pool.h"

namespace game {

int TrafficPool::aiCount = 0;
int TrafficPool::activeCount = 0;
int TrafficPool::oppositeCount = 0;
float TrafficPool::resetTime = 0.0f;
bool TrafficPool::doubleWay = false;
PlayerCarView* TrafficPool::playerCar = nullptr;
const std::vector<BaseVehicle*>* TrafficPool::vehicles = nullptr;

std::vector<float> RoadLanes::roadOffsets;
std::vector<float> RoadLanes::roadRightOffsets;
std::vector<float> RoadLanes::roadLeftOffsets;
float RoadLanes::laneW = 5.0f;

// Drops the links without deleting what they point to, and leaves the RoadLanes values as they
// are.
void TrafficPool::clear() {
    aiCount = activeCount = oppositeCount = 0;
    resetTime = 0.0f;
    doubleWay = false;
    playerCar = nullptr;
    vehicles = nullptr;
}

}  // namespace game
