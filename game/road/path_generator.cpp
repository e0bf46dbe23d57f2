/*
 * Builds a long road from a fixed set of reusable blocks. awake resolves block names and lane
 * offsets, and start splits the blocks into a laid chain (mRoads) and spares (mAvailables) and
 * joins the chain's splines. Each time a vehicle enters a new block, triggerVehicle picks a spare,
 * places it at the exit of the chain's end (mNextRoad) and, once the chain exceeds roadLimit,
 * returns the oldest block to the spares. mDirStatus sums recent turns so that the choice can
 * steer back. A block belongs to one of the two lists at a time, and the spline group follows each
 * change of the chain.
 */
#include "game/road/path_generator.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_material.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_group.h"
#include "game/common/events.h"
#include "game/common/my_extensions.h"
#include "game/common/utility.h"
#include "game/vehicles/player_car.h"
#include "game/world/base_vehicle.h"

namespace game {

PathGenerator* PathGenerator::mInstance = nullptr;
std::shared_ptr<eng::PhysicsMaterial> PathGenerator::roadMat;
// Longest chain kept after a trigger; start lays two blocks fewer, so the chain grows over the
// first two triggers before blocks are recycled.
int PathGenerator::roadLimit = 6;
int PathGenerator::laneCount = 6;

namespace {

// The block fields in the order of the start list.
constexpr const char* kBlockFields[] = {
    "mStraightRoad1",  "mStraightRoad2",    "mStraightRoad3", "mStraightRoad4", "mStraightRoadP",
    "mStraightRoadUp", "mStraightRoadDown", "mLeft90Road1",   "mLeft90Road2",   "mLeft45Road1",
    "mLeft45Road2",    "mRight90Road1",     "mRight90Road2",  "mRight45Road1",  "mRight45Road2"};
constexpr const char* kOtherFields[] = {"mBackLimit", "mForwardLimit", "mCheckPoint"};

// Depth-first search that tests the object itself before its children; with duplicate names the
// first one met in that order wins.
eng::SceneObject* findBelow(eng::SceneObject& obj, const std::string& name) {
    if (obj.name() == name) return &obj;
    for (eng::Transform* ch : obj.transform().children())
        if (eng::SceneObject* hit = findBelow(ch->sceneObject(), name)) return hit;
    return nullptr;
}

// Relies on the enum listing the straight types before RT_LEFT45; a new type has to go on the
// correct side of it.
bool isStraight(PathGenerator::RoadType t) { return t < PathGenerator::RT_LEFT45; }

// Does nothing when either object is absent, so callers can pass the result of a failed lookup
// straight in.
void placeAt(eng::SceneObject* obj, const eng::SceneObject* at) {
    if (!obj || !at) return;
    obj->transform().setPositionAndRotation(at->transform().position(), at->transform().rotation());
}

}  // namespace

// Copies only what read fills in. Block pointers, the chain and the spares are left out, because
// awake and start build them for each instance.
PathGenerator::PathGenerator(const PathGenerator& o)
    : eng::Component(o),
      stCount(o.stCount),
      stPCount(o.stPCount),
      stUpCount(o.stUpCount),
      stDownCount(o.stDownCount),
      l90Count(o.l90Count),
      l45Count(o.l45Count),
      r90Count(o.r90Count),
      r45Count(o.r45Count),
      roadDeadPos(o.roadDeadPos),
      mNames(o.mNames) {}

PathGenerator::~PathGenerator() {
    // The check keeps a dying generator from clearing the pointer when a newer one has already
    // taken its place.
    if (mInstance == this) mInstance = nullptr;
}

void PathGenerator::read(const eng::Json& f) {
    // Only names are stored here; awake turns them into objects.
    auto readName = [&](const char* key) {
        std::string n;
        if (eng::json::read(f, key, n)) mNames[key] = n;
    };
    for (const char* k : kBlockFields) readName(k);
    for (const char* k : kOtherFields) readName(k);
    eng::json::read(f, "stCount", stCount);
    eng::json::read(f, "stPCount", stPCount);
    eng::json::read(f, "stUpCount", stUpCount);
    eng::json::read(f, "stDownCount", stDownCount);
    eng::json::read(f, "l90Count", l90Count);
    eng::json::read(f, "l45Count", l45Count);
    eng::json::read(f, "r90Count", r90Count);
    eng::json::read(f, "r45Count", r45Count);
    eng::json::read(f, "roadDeadPos", roadDeadPos);
}

eng::SceneObject* PathGenerator::findNamed(const std::string& name) const {
    if (name.empty()) return nullptr;
    // The blocks live in the race scene's tree, usually next to "Track".
    if (eng::SceneObject* hit = findBelow(transform().root()->sceneObject(), name)) return hit;
    // Fallback over the world's objects. Those waiting to be destroyed are skipped, so a leftover
    // with the same name is not picked up.
    for (auto& o : eng::World::get().objects())
        if (!o->pendingDestroy() && o->name() == name) return o.get();
    return nullptr;
}

void PathGenerator::awake() {
    mInstance = this;
    // Must keep the order of kBlockFields, since slot i is filled from field name i. allBlocks and
    // the types table in start follow the same order.
    eng::SceneObject** slots[] = {
        &mStraightRoad1,  &mStraightRoad2,    &mStraightRoad3, &mStraightRoad4, &mStraightRoadP,
        &mStraightRoadUp, &mStraightRoadDown, &mLeft90Road1,   &mLeft90Road2,   &mLeft45Road1,
        &mLeft45Road2,    &mRight90Road1,     &mRight90Road2,  &mRight45Road1,  &mRight45Road2};
    for (size_t i = 0; i < std::size(kBlockFields); ++i) {
        auto it = mNames.find(kBlockFields[i]);
        if (it == mNames.end()) continue;
        *slots[i] = findNamed(it->second);
        if (!*slots[i]) eng::Log::warning("[road] road block \"" + it->second + "\" not found");
    }
    eng::SceneObject** others[] = {&mBackLimit, &mForwardLimit, &mCheckPoint};
    for (size_t i = 0; i < std::size(kOtherFields); ++i) {
        auto it = mNames.find(kOtherFields[i]);
        if (it != mNames.end()) *others[i] = findNamed(it->second);
    }
    getRoadOffsets();
}

void PathGenerator::onDestroy() {
    if (mInstance == this) mInstance = nullptr;
}

std::vector<eng::SceneObject*> PathGenerator::allBlocks() const {
    return {mStraightRoad1,  mStraightRoad2,    mStraightRoad3, mStraightRoad4, mStraightRoadP,
            mStraightRoadUp, mStraightRoadDown, mLeft90Road1,   mLeft90Road2,   mLeft45Road1,
            mLeft45Road2,    mRight90Road1,     mRight90Road2,  mRight45Road1,  mRight45Road2};
}

// Turns the marker objects into sideways lane offsets from the road's centre. The outermost marker
// present decides the lane count: lane0 means 6, lane1 means 4 and lane2 means 2. Without any of
// them the lane count and width stay as they were and the offsets are all zero.
void PathGenerator::getRoadOffsets() {
    float x[6] = {0, 0, 0, 0, 0, 0};
    auto markerX = [](const char* n, float& out) {
        if (eng::SceneObject* o = eng::SceneObject::find(n)) out = o->transform().position().x;
    };
    int first = -1, last = -1;
    if (eng::SceneObject::find("lane0")) {
        laneCount = 6;
        first = 0, last = 5;
    } else if (eng::SceneObject::find("lane1")) {
        laneCount = 4;
        first = 1, last = 4;
    } else if (eng::SceneObject::find("lane2")) {
        laneCount = 2;
        first = 2, last = 3;
    }
    if (first >= 0) {
        const char* names[6] = {"lane0", "lane1", "lane2", "lane3", "lane4", "lane5"};
        for (int i = first; i <= last; ++i) markerX(names[i], x[i]);
        laneW = std::fabs(x[first] - x[first + 1]);
    }
    // lane2 and lane3 are the middle pair in each layout, so their midpoint is the centre line.
    // Markers at -10, -6, -2, 2, 6 and 10 give c = 0 and a lane width of 4.
    float c = (x[2] + x[3]) * 0.5f;
    int half = laneCount / 2;
    roadLeftOffsets.assign(static_cast<size_t>(half), 0.0f);
    roadRightOffsets.assign(static_cast<size_t>(half), 0.0f);
    // Counts outwards from the centre; the limit of 3 keeps both indices inside x. With the
    // markers above, left becomes 2, 6, 10 and right -2, -6, -10.
    for (int i = 0; i < half && i < 3; ++i) {
        roadLeftOffsets[static_cast<size_t>(i)] = c - x[2 - i];
        roadRightOffsets[static_cast<size_t>(i)] = c - x[3 + i];
    }
    std::sort(roadLeftOffsets.begin(), roadLeftOffsets.end());
    std::sort(roadRightOffsets.begin(), roadRightOffsets.end());
    // Sorted right offsets come first, then the left ones, so the example ends as -10, -6, -2, 2,
    // 6, 10.
    roadOffsets = roadRightOffsets;
    roadOffsets.insert(roadOffsets.end(), roadLeftOffsets.begin(), roadLeftOffsets.end());
    if (eng::SceneObject* lanes = eng::SceneObject::find("lanes")) eng::SceneObject::destroy(lanes);
    std::ostringstream line;
    line << "lane ct " << laneCount << " lane dist " << laneW;
    eng::Log::info(line.str());
}

// The order matters: types and the spare list come first, then the set-up passes that walk the
// spare list while it still holds all the blocks, then the splines, and last the move of the first
// blocks into the chain.
void PathGenerator::start() {
    mDirStatus = 0;
    mLastRoad = mCurrentRoad = nullptr;
    if (Utility::straightRoads) {
        roadLimit = 4;
        if (mStraightRoadP)
            if (eng::SceneObject* cw = Utility::FindChild(mStraightRoadP, "crosswalk"))
                cw->setActive(false);
    }

    mPoolSize =
        stCount + stPCount + stUpCount + stDownCount + l90Count + l45Count + r90Count + r45Count;
    mTypePool.clear();
    mTypePool.reserve(static_cast<size_t>(std::max(0, mPoolSize)));
    // One entry per count, so a draw from the pool is weighted: a type with count 4 comes up twice
    // as often as one with count 2.
    auto addType = [&](int n, RoadType t) {
        for (int i = 0; i < n; ++i) mTypePool.push_back(t);
    };
    addType(stCount, RT_STRAIGHT1);
    addType(stPCount, RT_STRAIGHTP);
    addType(stUpCount, RT_STRAIGHTUP);
    addType(stDownCount, RT_STRAIGHTDOWN);
    addType(l90Count, RT_LEFT90);
    addType(l45Count, RT_LEFT45);
    addType(r90Count, RT_RIGHT90);
    addType(r45Count, RT_RIGHT45);
    // Taken again from the real list, because a negative count lowers the sum above but adds no
    // entries.
    mPoolSize = static_cast<int>(mTypePool.size());

    // Parallel to allBlocks: entry i is the type of block i. The four plain straights share one
    // type, and each curve type has two blocks.
    const RoadType types[] = {RT_STRAIGHT1, RT_STRAIGHT1,  RT_STRAIGHT1,    RT_STRAIGHT1,
                              RT_STRAIGHTP, RT_STRAIGHTUP, RT_STRAIGHTDOWN, RT_LEFT90,
                              RT_LEFT90,    RT_LEFT45,     RT_LEFT45,       RT_RIGHT90,
                              RT_RIGHT90,   RT_RIGHT45,    RT_RIGHT45};
    std::vector<eng::SceneObject*> blocks = allBlocks();
    mRoadTypes.clear();
    mAvailables.clear();
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i]) continue;  // a scene error, already logged
        mRoadTypes[blocks[i]] = types[i];
        mAvailables.push_back(blocks[i]);
    }
    // Last block of the starting chain, whose exit takes the next one. With roadLimit 6 the chain
    // is indices 0 to 3, so this is 3, and the spares parked below start at 4.
    int nextIdx = roadLimit - 3;
    mNextRoad = nextIdx >= 0 && nextIdx < static_cast<int>(mAvailables.size())
                    ? mAvailables[static_cast<size_t>(nextIdx)]
                    : nullptr;
    for (size_t i = static_cast<size_t>(std::max(0, roadLimit - 2)); i < mAvailables.size(); ++i)
        mAvailables[i]->transform().setPosition(roadDeadPos);

    setupPhysicMaterials();
    setupShadowSettings();
    // Has to come before the splines are prepared, or the 90 degree curves would be built from
    // their old control points.
    setSplinePositions();

    mSplines = getComponent<eng::SplineGroup>();
    if (!mSplines) eng::Log::warning("[road] \"" + sceneObject().name() + "\" has no SplineGroup");
    if (mSplines) {
        mSplines->clear();
        // Every block's spline is built now: pulling a block in mid-race only moves it.
        for (eng::SceneObject* b : mAvailables)
            if (eng::Spline* s = getRoadSpline(b)) mSplines->prepare(*s);
    }
    mRoads.clear();
    // Lays the blocks in field order, where the scene already has them; this loop moves none of
    // them.
    for (int i = 0; i < roadLimit - 2 && !mAvailables.empty(); ++i) {
        eng::SceneObject* b = mAvailables.front();
        mRoads.push_back(b);
        if (mSplines)
            if (eng::Spline* s = getRoadSpline(b)) mSplines->append(s);
        mAvailables.erase(mAvailables.begin());
    }
    if (mSplines) mSplines->refresh();
    // The spare blocks parked under the start are hidden below the ground, yet
    // drawn they cost more than the road in view: their renderers wait switched
    // off until the block is pulled in (their colliders stay as they were).
    for (eng::SceneObject* b : mAvailables) hideRenderers(b);
    if (mCheckPoint) mCheckPoint->setActive(false);
    placeStartBarrier();
}

// Records just the renderers it switches off itself, so one that was already disabled stays
// disabled when showRenderers runs.
void PathGenerator::hideRenderers(eng::SceneObject* block) {
    std::vector<eng::MeshRenderer*> rs;
    block->getComponentsInChildren(rs, false);
    for (eng::MeshRenderer* r : rs)
        if (r->enabled()) {
            r->setEnabled(false);
            mHiddenRenderers.emplace_back(block, r);
        }
}

// Switches the block's renderers back on and forgets them in the same pass. For a block without
// records, such as a recycled one, nothing happens.
void PathGenerator::showRenderers(eng::SceneObject* block) {
    std::erase_if(mHiddenRenderers, [&](const std::pair<eng::SceneObject*, eng::MeshRenderer*>& h) {
        if (h.first != block) return false;
        h.second->setEnabled(true);
        return true;
    });
}

void PathGenerator::placeStartBarrier() {
    mStartBlock = mRoads.empty() ? nullptr : mRoads.front();
    eng::SceneObject* cp0 = mStartBlock ? Utility::FindChild(mStartBlock, "CP000") : nullptr;
    eng::SceneObject* cp1 = mStartBlock ? Utility::FindChild(mStartBlock, "CP001") : nullptr;
    if (!cp0 || !cp1) return;
    eng::Vec3 dir = cp1->transform().position() - cp0->transform().position();
    dir.y = 0.0f;
    // Normalising a vector of nearly zero length would give unusable numbers, so without a clear
    // direction no barrier is placed.
    if (glm::length(dir) < 1e-4f) return;
    dir = glm::normalize(dir);
    // Across every lane and the kerbs on both sides.
    const eng::Vec3 size{static_cast<float>(laneCount + 2) * laneW, 1.2f, 1.0f};
    if (!mStartBarrier) {
        mStartBarrier = eng::SceneObject::create("StartBarrier");
        auto* box = mStartBarrier->addComponent<eng::BoxCollider>();
        box->setSize(size);
        box->setSharedMaterial(eng::Resources::load<eng::PhysicsMaterial>("Physics/mapmat"));
        eng::MeshBuilder mb;
        for (int i = 0; i < 8; ++i) {  // red and white stripes
            mb.setColor(i % 2 ? eng::Color{0.95f, 0.95f, 0.95f, 1.0f}
                              : eng::Color{0.8f, 0.1f, 0.08f, 1.0f});
            const float w = size.x / 8.0f;
            // Centre of stripe i, measured from the left end: with 6 lanes of 3.5 m the barrier is
            // 28 m wide, each stripe 3.5 m, and the first centre lies at -12.25.
            mb.addBox({-size.x * 0.5f + w * (static_cast<float>(i) + 0.5f), 0.0f, 0.0f},
                      {w, size.y, size.z});
        }
        auto* mr = mStartBarrier->addComponent<eng::MeshRenderer>();
        mr->mesh = mb.build();
        mr->material = eng::Material::make(eng::Material::Shader::Lit);
    }
    // Follows the block through world shifts; leaves with it when it is recycled.
    mStartBarrier->transform().setParent(&mStartBlock->transform(), false);
    // Moved back by half its depth and up by half its height, so its front face is at the block's
    // first point and its base at that point's level.
    mStartBarrier->transform().setPositionAndRotation(
        cp0->transform().position() - dir * (size.z * 0.5f) + eng::Vec3(0.0f, size.y * 0.5f, 0.0f),
        eng::lookRotation(dir, eng::vec3::up));
    mStartBarrier->setActive(true);
}

eng::Spline* PathGenerator::getRoadSpline(eng::SceneObject* road) const {
    if (!road) return nullptr;
    eng::SceneObject* s = Utility::FindChild(road, "spline");
    return s ? s->getComponent<eng::Spline>() : nullptr;
}

// RT_CT stands for "not a known block", which includes a null pointer.
PathGenerator::RoadType PathGenerator::typeOf(const eng::SceneObject* block) const {
    auto it = mRoadTypes.find(block);
    return it == mRoadTypes.end() ? RT_CT : it->second;
}

void PathGenerator::setupPhysicMaterials() {
    auto mapMat = eng::Resources::load<eng::PhysicsMaterial>("Physics/mapmat");
    roadMat = eng::Resources::load<eng::PhysicsMaterial>("Physics/roadmat");
    PlayerCar::roadSurface = roadMat;
    std::vector<eng::MeshCollider*> meshes;
    std::vector<eng::BoxCollider*> boxes;
    for (eng::SceneObject* b : mAvailables) {
        meshes.clear();
        boxes.clear();
        b->getComponentsInChildren(meshes, true);
        b->getComponentsInChildren(boxes, true);
        for (eng::MeshCollider* m : meshes) m->setSharedMaterial(roadMat);
        // The box height tells the two kinds apart: a height of exactly 1 counts as road surface,
        // and any other gets the map material. Resizing a road box in the scene therefore changes
        // its grip.
        for (eng::BoxCollider* bx : boxes)
            bx->setSharedMaterial(bx->size().y == 1.0f ? roadMat : mapMat);
    }
}

void PathGenerator::setupShadowSettings() {
    static const char* kReceivers[] = {"road1Mat", "road2Mat", "road3Mat",
                                       "road4Mat", "road5Mat", "passage"};
    std::vector<eng::MeshRenderer*> rs;
    for (eng::SceneObject* b : mAvailables) {
        rs.clear();
        b->getComponentsInChildren(rs, true);
        // Block renderers cast no shadows, and only those whose material name matches the list
        // exactly receive them; a renamed road material would lose its shadows.
        for (eng::MeshRenderer* r : rs) {
            r->castShadows = false;
            const std::string& n = r->materialName();
            r->receiveShadows =
                std::find_if(std::begin(kReceivers), std::end(kReceivers),
                             [&](const char* k) { return n == k; }) != std::end(kReceivers);
        }
    }
}

void PathGenerator::setSplinePositions() {
    applyLeft90(mLeft90Road1);
    applyLeft90(mLeft90Road2);
    applyRight90(mRight90Road1);
    applyRight90(mRight90Road2);
}

namespace {
// Positions are local to each point's parent. Missing points are skipped one by one, and an absent
// block is ignored.
void setPoints(eng::SceneObject* block, const eng::Vec3 (&pts)[4]) {
    if (!block) return;
    const char* names[4] = {"CP000", "CP001", "CP002", "CP003"};
    for (int i = 0; i < 4; ++i)
        if (eng::SceneObject* cp = Utility::FindChild(block, names[i]))
            cp->transform().setLocalPosition(pts[i]);
}
}  // namespace

// The path leaves the origin along +z and ends heading towards -x.
void PathGenerator::applyLeft90(eng::SceneObject* block) {
    static const eng::Vec3 pts[4] = {{0, 0, 0}, {-3.5f, 0, 39}, {-30.5f, 0, 66.25f}, {-70, 0, 70}};
    setPoints(block, pts);
}

// Not a mirror image of the left curve: these points begin at (-50, 0, 70) heading along +x and
// end at (20, 0, 0) heading along -z, so the two sets can't be derived from each other.
void PathGenerator::applyRight90(eng::SceneObject* block) {
    static const eng::Vec3 pts[4] = {{-50, 0, 70}, {-12, 0, 67}, {16, 0, 40}, {20, 0, 0}};
    setPoints(block, pts);
}

// Draws evenly over the eight types, ignoring the pool's counts, and repeats while the result
// turns the unwanted way. Straights are accepted in both cases.
PathGenerator::RoadType PathGenerator::getRandomAnti90(bool leftOnly) const {
    int t;
    do {
        t = eng::Random::range(0, 8);
    } while (leftOnly ? (t == RT_RIGHT45 || t == RT_RIGHT90) : (t == RT_LEFT45 || t == RT_LEFT90));
    return static_cast<RoadType>(t);
}

// Returns a spare block and its type, or null when no usable one is free. The block stays in
// mAvailables; the caller has to take it out.
eng::SceneObject* PathGenerator::pickNextRoad(RoadType /*endType*/, RoadType& nextType) {
    nextType = RT_STRAIGHT1;
    // Shuffling makes firstOfType choose at random among blocks that share a type.
    MyExtensions::Shuffle(mAvailables);
    auto firstOfType = [&](RoadType t) -> eng::SceneObject* {
        for (eng::SceneObject* b : mAvailables)
            if (typeOf(b) == t) return b;
        return nullptr;
    };
    if (Utility::straightRoads) {
        // Only straights and crossings are drawn; with neither free this would
        // spin for ever, so stop once nothing of either type is left.
        if (!firstOfType(RT_STRAIGHT1) && !firstOfType(RT_STRAIGHTP)) return nullptr;
        // One of the two types is known to be free here and nothing leaves the list inside the
        // loop, so a matching draw comes sooner or later.
        while (!mAvailables.empty()) {
            nextType = static_cast<RoadType>(eng::Random::range(0, 2));
            if (eng::SceneObject* b = firstOfType(nextType)) return b;
        }
        return nullptr;
    }
    if (mPoolSize <= 0) return nullptr;
    // The first ten draws respect the turn balance: at 150 or more right turns are left out, at
    // -150 or less left turns. If none of them finds a free block, draws come from the whole pool,
    // so the balance is a preference and not a guarantee.
    for (int i = 0; !mAvailables.empty(); ++i) {
        RoadType t;
        if (i > 9)
            t = mTypePool[static_cast<size_t>(eng::Random::range(0, mPoolSize))];
        else if (mDirStatus >= 150)
            t = getRandomAnti90(true);
        else if (mDirStatus <= -150)
            t = getRandomAnti90(false);
        else
            t = mTypePool[static_cast<size_t>(eng::Random::range(0, mPoolSize))];
        nextType = t;
        if (eng::SceneObject* b = firstOfType(t)) return b;
        // Guard against a pool whose types are all in use: past the balance rule
        // the draw comes from the pool, so give up once no pooled type is free.
        if (i > 9 && i % 64 == 0) {
            // First reached at i = 64, then every 64 draws, which keeps this full scan rare.
            bool any = false;
            for (RoadType pt : mTypePool) any = any || firstOfType(pt);
            if (!any) return nullptr;
        }
    }
    return nullptr;
}

// Advances the road when a vehicle enters a block. Returns true when the block becomes the current
// one, even if no spare could be added, and false for the current block or the one just left;
// entering the latter is reported to the vehicle through hitLastRoad.
bool PathGenerator::triggerVehicle(BaseVehicle* v, eng::SceneObject* road) {
    if (road == mCurrentRoad) return false;
    if (road == mLastRoad) {
        if (v) v->hitLastRoad();
        return false;
    }
    // The race screen listens while it is the current screen.
    if (!Utility::straightRoads && Events<NextTurnEvent>::hasSubscribers()) {
        int code = NextTurnEvent::kNone;
        if (mRoads.size() > 3) {
            // Read before the chain changes. If blocks are entered in order from the first, the
            // chain holds blocks 2 to 7 when the fourth is entered with roadLimit 6, so index 3 is
            // the fifth, the next one ahead.
            switch (typeOf(mRoads[3])) {
                case RT_LEFT45:
                    code = NextTurnEvent::kLeft45;
                    break;
                case RT_LEFT90:
                    code = NextTurnEvent::kLeft90;
                    break;
                case RT_RIGHT45:
                    code = NextTurnEvent::kRight45;
                    break;
                case RT_RIGHT90:
                    code = NextTurnEvent::kRight90;
                    break;
                case RT_STRAIGHTP:
                    code = NextTurnEvent::kCrossing;
                    break;
                default:
                    code = NextTurnEvent::kNone;
                    break;
            }
        }
        if (Events<NextTurnEvent>::publish({code})) mLastImageDir = code;
    }
    if (mCurrentRoad) {
        // The back limit moves to the block being left, so it trails the vehicle by one block.
        placeAt(mBackLimit, mCurrentRoad);
        mLastRoad = mCurrentRoad;
    }
    mCurrentRoad = road;

    // Type of the present chain end, needed to find its exit; b is the type of the block that will
    // follow it.
    RoadType a = typeOf(mNextRoad);
    RoadType b = RT_STRAIGHT1;
    eng::SceneObject* block = pickNextRoad(RT_STRAIGHT1, b);
    if (!block) {
        // Every block is in the chain (a scene with too few blocks): keep the road as it is.
        if (mSplines) mSplines->refresh();
        return true;
    }
    // Left turns count down and right turns up, by their angle in steps of 50. A straight moves
    // the sum 50 towards zero and clears it from 50 or less: 150 becomes 100, then 50, then 0.
    switch (b) {
        case RT_LEFT90:
            mDirStatus -= 100;
            break;
        case RT_LEFT45:
            mDirStatus -= 50;
            break;
        case RT_RIGHT45:
            mDirStatus += 50;
            break;
        case RT_RIGHT90:
            mDirStatus += 100;
            break;
        default:
            if (std::abs(mDirStatus) <= 50)
                mDirStatus = 0;
            else
                mDirStatus += mDirStatus > 0 ? -50 : 50;
            break;
    }

    // Matters the first time a starting spare is used, since its renderers were switched off in
    // start.
    showRenderers(block);
    if (mNextRoad) {
        // A straight ends at its third control point and a curve at its fourth, so the exit's name
        // depends on the type.
        eng::SceneObject* exit = Utility::FindChild(mNextRoad, isStraight(a) ? "CP002" : "CP003");
        if (!exit)
            eng::Log::warning("[road] block \"" + mNextRoad->name() + "\" has no exit point");
        block->setActive(true);
        placeAt(block, exit);
    } else {
        block->setActive(true);
    }
    // From here on the new block is the chain's end, and its own exit carries the forward limit.
    mNextRoad = block;
    placeAt(mForwardLimit, Utility::FindChild(block, isStraight(b) ? "CP002" : "CP003"));

    // Done before the oldest block is returned below, so the block just laid can't be drawn again
    // while it is in the chain.
    mAvailables.erase(std::find(mAvailables.begin(), mAvailables.end(), block));
    mRoads.push_back(block);
    if (mSplines)
        if (eng::Spline* s = getRoadSpline(block)) mSplines->append(s);

    // At most one block is dropped for the one added, which holds the length at roadLimit once it
    // is reached.
    if (static_cast<int>(mRoads.size()) > roadLimit) {
        eng::SceneObject* old = mRoads.front();
        mRoads.erase(mRoads.begin());
        mAvailables.push_back(old);
        if (mSplines)
            if (eng::Spline* s = getRoadSpline(old)) mSplines->remove(s);
        // The guards keep the block just entered and the chain's end active even if one of them is
        // the block being dropped.
        if (old != block && old != road && old != mNextRoad) old->setActive(false);
        // The barrier is a child of the start block, so without this it would reappear across the
        // road when that block is reused.
        if (old == mStartBlock && mStartBarrier) mStartBarrier->setActive(false);
    }
    // One refresh after both the append and the removal, so the joined curve is rebuilt for the
    // final chain.
    if (mSplines) mSplines->refresh();
    return true;
}

// Sets the checkpoint on the surface under p. The ray starts 10 above and is 25 long, so it
// reaches 15 below p; vehicles are masked out so that the marker doesn't land on a roof. Without a
// hit, p's own height is used.
void PathGenerator::showCheckPoint(const eng::Vec3& p, const eng::Quat& q) {
    if (!mCheckPoint) return;
    float y = p.y;
    eng::RaycastHit hit;
    unsigned mask = ~static_cast<unsigned>(BaseVehicle::carzMask);
    if (eng::Physics::raycast(p + eng::Vec3(0, 10, 0), eng::Vec3(0, -1, 0), 25.0f, hit, mask))
        y = hit.point.y;
    mCheckPoint->setActive(true);
    mCheckPoint->transform().setPositionAndRotation(eng::Vec3(p.x, y, p.z), q);
}

void PathGenerator::checkPointReached() {
    if (mCheckPoint) mCheckPoint->setActive(false);
}

}  // namespace game
