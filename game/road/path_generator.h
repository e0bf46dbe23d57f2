#pragma once
// The endless road: a short chain of reusable road blocks kept around the
// player's car. Each new block the car enters pulls one free block to the far
// end and drops the oldest one off the back. The chained blocks' splines, in
// chain order, form the road's spline group on "Track".
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/world/traffic_pool.h"

namespace eng {
class MeshRenderer;
class PhysicsMaterial;
class SceneObject;
class Spline;
class SplineGroup;
}  // namespace eng

namespace game {

class BaseVehicle;

/// The turn after the next road block, for the race screen's arrow: 0 none,
/// 1 left 90, 2 right 90, 4 straight with a crossing, 5 left 45, 6 right 45.
struct NextTurnEvent {
    /// The HUD arrow's codes: clear the wrong-way sign, none, then the signs.
    static constexpr int kClear = -1, kNone = 0, kLeft90 = 1, kRight90 = 2, kWrongWay = 3,
                         kCrossing = 4, kLeft45 = 5, kRight45 = 6;
    int code = kNone;
};

class PathGenerator : public eng::Component {
  public:
    enum RoadType : int32_t {
        RT_STRAIGHT1 = 0,
        RT_STRAIGHTP = 1,
        RT_STRAIGHTUP = 2,
        RT_STRAIGHTDOWN = 3,
        RT_LEFT45 = 4,
        RT_RIGHT45 = 5,
        RT_LEFT90 = 6,
        RT_RIGHT90 = 7,
        RT_CT = 8,
    };

    PathGenerator() = default;
    /// Copies the stored block names and counts only.
    PathGenerator(const PathGenerator& other);
    ~PathGenerator() override;

    /// The generator of the loaded race scene (null before one was created).
    static PathGenerator* GetInstance() { return mInstance; }

    /// Fields: the block, limit and checkpoint object names ("mStraightRoad1", ...,
    /// "mBackLimit", "mForwardLimit", "mCheckPoint") and the pool counts.
    void read(const eng::Json& fields) override;
    /// Binds the named objects, measures the lanes.
    void awake() override;
    /// Builds the pool and the initial chain.
    void start() override;
    void onDestroy() override;

    /// The Spline on the block's descendant "spline" (null when missing).
    eng::Spline* getRoadSpline(eng::SceneObject* road) const;
    void placeStartBarrier();
    /// The player's car entered `road`: advances the chain. False for the current
    /// block and for the block behind (which reports hitLastRoad to the car).
    bool triggerVehicle(BaseVehicle* v, eng::SceneObject* road);
    /// A free block of a drawn type (null when none is free).
    eng::SceneObject* pickNextRoad(RoadType endType, RoadType& nextType);
    /// Any of the eight types except the right turns (leftOnly) or the left turns.
    RoadType getRandomAnti90(bool leftOnly) const;

    void getRoadOffsets();
    void setupPhysicMaterials();
    void setupShadowSettings();
    void setSplinePositions();
    void applyLeft90(eng::SceneObject* block);
    void applyRight90(eng::SceneObject* block);

    /// Shows the checkpoint marker on the ground below p.
    void showCheckPoint(const eng::Vec3& p, const eng::Quat& q);
    void checkPointReached();

    /// Type of one of the fifteen blocks (RT_CT for anything else).
    RoadType typeOf(const eng::SceneObject* block) const;

    static PathGenerator* mInstance;

    eng::SceneObject* mStraightRoad1 = nullptr;
    eng::SceneObject* mStraightRoad2 = nullptr;
    eng::SceneObject* mStraightRoad3 = nullptr;
    eng::SceneObject* mStraightRoad4 = nullptr;
    eng::SceneObject* mStraightRoadP = nullptr;
    eng::SceneObject* mStraightRoadUp = nullptr;
    eng::SceneObject* mStraightRoadDown = nullptr;
    eng::SceneObject* mLeft90Road1 = nullptr;
    eng::SceneObject* mLeft90Road2 = nullptr;
    eng::SceneObject* mLeft45Road1 = nullptr;
    eng::SceneObject* mLeft45Road2 = nullptr;
    eng::SceneObject* mRight90Road1 = nullptr;
    eng::SceneObject* mRight90Road2 = nullptr;
    eng::SceneObject* mRight45Road1 = nullptr;
    eng::SceneObject* mRight45Road2 = nullptr;
    eng::SceneObject* mBackLimit = nullptr;
    eng::SceneObject* mForwardLimit = nullptr;
    eng::SceneObject* mCheckPoint = nullptr;
    /// A kerb-high barrier across the start of the first block: nothing lies behind it.
    eng::SceneObject* mStartBarrier = nullptr;
    eng::SceneObject* mStartBlock = nullptr;

    static std::shared_ptr<eng::PhysicsMaterial> roadMat;

    int stCount = 6;
    int stPCount = 1;
    int stUpCount = 1;
    int stDownCount = 1;
    int l90Count = 1;
    int l45Count = 2;
    int r90Count = 1;
    int r45Count = 2;

    int mDirStatus = 0;
    eng::SceneObject* mNextRoad = nullptr;
    eng::SceneObject* mLastRoad = nullptr;
    eng::SceneObject* mCurrentRoad = nullptr;
    std::vector<eng::SceneObject*> mAvailables;
    std::vector<eng::SceneObject*> mRoads;
    /// Renderers of parked spare blocks, switched off until their block is used.
    std::vector<std::pair<eng::SceneObject*, eng::MeshRenderer*>> mHiddenRenderers;
    std::map<const eng::SceneObject*, RoadType> mRoadTypes;
    std::vector<RoadType> mTypePool;
    int mPoolSize = 0;
    eng::SplineGroup* mSplines = nullptr;
    eng::Vec3 roadDeadPos{0.0f, -60.0f, 0.0f};

    static int roadLimit;
    static int laneCount;
    // Stored with the traffic, which reads them (game/world/traffic_pool.h).
    static inline std::vector<float>& roadOffsets = RoadLanes::roadOffsets;
    static inline std::vector<float>& roadRightOffsets = RoadLanes::roadRightOffsets;
    static inline std::vector<float>& roadLeftOffsets = RoadLanes::roadLeftOffsets;
    static inline float& laneW = RoadLanes::laneW;

    /// The arrow code last given to the HUD (-1: none yet).
    int mLastImageDir = -1;

  private:
    // Object names from the scene, bound in awake().
    std::map<std::string, std::string> mNames;
    eng::SceneObject* findNamed(const std::string& name) const;
    std::vector<eng::SceneObject*> allBlocks() const;
    void hideRenderers(eng::SceneObject* block);
    void showRenderers(eng::SceneObject* block);
};

}  // namespace game
