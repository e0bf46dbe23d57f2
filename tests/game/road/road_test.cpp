// The endless road: chain advance, turn balance, lane measurement, materials,
// trigger zones and the world origin shift, on a small scene of fifteen blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_module.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_group.h"
#include "engine/spline/spline_module.h"
#include "engine/startup/startup.h"
#include "game/common/events.h"
#include "game/common/utility.h"
#include "game/road/followers.h"
#include "game/road/path_generator.h"
#include "game/road/road_components.h"
#include "game/road/road_mesh.h"
#include "game/road/trigger_zones.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/skidmark.h"
#include "game/world/ai_car.h"
#include "game/world/base_vehicle.h"

using namespace game;
using eng::SceneObject;
using eng::Vec3;

namespace {

// A vehicle that records the hooks the road calls.
class ProbeVehicle : public BaseVehicle {
  public:
    // Selects how the zones treat the probe: isAI() returns it, so false stands for the player's
    // car and true for traffic.
    bool ai = false;
    int lastRoadHits = 0;
    int changes = 0;
    int limits = 0;
    bool lastBack = false;
    bool isAI() const override { return ai; }
    // This hook and hitLimit only count and never call the base class, so a test sees the bare
    // call and no side effects.
    void hitLastRoad() override { ++lastRoadHits; }
    void hitLimit(bool back) override {
        ++limits;
        lastBack = back;
    }
    // Unlike the other hooks this one also runs the base version. RoadZoneAdvancesOnlyForThePlayer
    // reads mCurrentRoad and mRoadDir afterwards, and the probe sets neither itself.
    void roadBlockChanged(SceneObject* road) override {
        ++changes;
        BaseVehicle::roadBlockChanged(road);
    }
};

// Fixture that gives each test a fresh headless engine. Several values under test are static
// (roadLimit, straightRoads, laneCount, skidOffset) and outlive an engine restart, so a test that
// depends on one must set it or get it from SetUp.
class RoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::HeadlessSetup s;
        // Two search roots, because the tests load both the small RoadTest scene and the full
        // GameLevel scenes.
        s.searchPaths = {KERBLINE_TEST_DATA "/game/road", KERBLINE_ASSET_DIR};
        s.audio = false;
        eng::startHeadless(s);
        registerRoadComponents();
        // The chain stops growing at six blocks. The tests count on this number: 4 blocks at the
        // start, 5 and 6 after the first two entries, then one dropped for each one added.
        PathGenerator::roadLimit = 6;
        Utility::straightRoads = false;
        // A fixed seed makes the random block choices repeat from run to run, so a failure can be
        // reproduced.
        eng::Random::seed(42);
        // Done last, so that Log::contains in a test does not match messages from the startup
        // above.
        eng::Log::clearKept();
    }
    void TearDown() override { eng::stopHeadless(); }

    // Loads the small scene and runs one frame, after which the generator has built its pool and
    // first chain. EXPECT is used because gtest's ASSERT macros need a function returning void; a
    // failed load therefore still returns, possibly with null.
    PathGenerator* loadRoad() {
        EXPECT_TRUE(eng::SceneManager::loadNow("RoadTest"));
        eng::Engine::runFrame(0.02f);
        PathGenerator* g = PathGenerator::GetInstance();
        EXPECT_NE(g, nullptr);
        return g;
    }

    // Builds a probe whose collider sits on a child object, so a zone handed that collider has to
    // find the vehicle further up the hierarchy. Traffic and player stand 1800 m apart and 300 m
    // up, so zones fire only when a test calls their handlers.
    ProbeVehicle* vehicle(bool ai) {
        SceneObject* o = SceneObject::create(ai ? "Traffic" : "Player");
        o->transform().setPosition(
            Vec3(ai ? 900.0f : -900.0f, 300.0f, 900.0f));  // clear of every zone
        auto* v = o->addComponent<ProbeVehicle>();
        v->ai = ai;
        SceneObject* body = SceneObject::create("collision", o);
        body->addComponent<eng::BoxCollider>();
        return v;
    }
    static eng::Collider& colliderOf(ProbeVehicle* v) {
        return *v->sceneObject().findChild("collision")->getComponent<eng::Collider>();
    }

    // The block after the one the car is in (the chain's second block at first).
    static SceneObject* enterNext(PathGenerator* g) {
        // If mCurrentRoad is not in the chain, find returns end and the first block is used.
        // Otherwise the current block must not be the last one, since the element after it is
        // dereferenced without a check.
        auto it = std::find(g->mRoads.begin(), g->mRoads.end(), g->mCurrentRoad);
        return it == g->mRoads.end() ? g->mRoads[0] : *(it + 1);
    }

    // The splines of the chain, in chain order, are the group's members.
    static void expectGroupMatchesChain(PathGenerator* g) {
        // The size check comes first because the loop indexes both lists with the same i. An
        // ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(g->mSplines->members().size(), g->mRoads.size());
        for (size_t i = 0; i < g->mRoads.size(); ++i)
            EXPECT_EQ(g->mSplines->members()[i], g->getRoadSpline(g->mRoads[i]));
        // No block may be lost or held twice: the chain and the free list together make up the
        // pool, 4 + 11 at the start and 6 + 9 once the chain is full.
        EXPECT_EQ(g->mRoads.size() + g->mAvailables.size(), 15u);
        EXPECT_EQ(g->mNextRoad, g->mRoads.back());
    }
};

TEST_F(RoadTest, StartBuildsPoolAndInitialChain) {
    PathGenerator* g = loadRoad();
    ASSERT_EQ(g->mPoolSize, 15);
    EXPECT_EQ(std::count(g->mTypePool.begin(), g->mTypePool.end(), PathGenerator::RT_STRAIGHT1), 6);
    EXPECT_EQ(std::count(g->mTypePool.begin(), g->mTypePool.end(), PathGenerator::RT_LEFT45), 2);
    EXPECT_EQ(std::count(g->mTypePool.begin(), g->mTypePool.end(), PathGenerator::RT_RIGHT90), 1);
    // Stops the test here on a wrong size, since the lines below index the chain.
    ASSERT_EQ(g->mRoads.size(), 4u);
    EXPECT_EQ(g->mRoads[0], g->mStraightRoad1);
    EXPECT_EQ(g->mNextRoad, g->mStraightRoad4);
    // A block that is not laid waits at roadDeadPos, away from the road.
    EXPECT_EQ(g->mStraightRoadP->transform().position(), g->roadDeadPos);
    EXPECT_FALSE(g->mCheckPoint->activeSelf());
    expectGroupMatchesChain(g);
    // Four blocks add up to 400 m of curve. The half metre of slack allows for the length being
    // measured numerically.
    EXPECT_NEAR(g->mSplines->length(), 400.0f, 0.5f);
    // The right-turn points land where the block's entry and exit are.
    Vec3 cp0 = Utility::FindChild(g->mRight90Road1, "CP000")->transform().position();
    Vec3 cp3 = Utility::FindChild(g->mRight90Road1, "CP003")->transform().position();
    // The offset below is given in world axes, which works because the parked block is not
    // rotated: the 90 degree right turn leaves 70 m to the right of its entry and 70 m ahead.
    Vec3 origin = g->mRight90Road1->transform().position();
    EXPECT_NEAR(glm::distance(cp0, origin), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(cp3, origin + Vec3(70, 0, 70)), 0.0f, 1e-3f);
}

TEST_F(RoadTest, ChainAdvancesOneBlockPerNewEntry) {
    PathGenerator* g = loadRoad();
    ProbeVehicle* car = vehicle(false);
    // Kept by value, because the limit object itself is moved later in the test.
    Vec3 backStart = g->mBackLimit->transform().position();

    EXPECT_TRUE(g->triggerVehicle(car, g->mRoads[0]));  // the start block: no back limit move
    EXPECT_EQ(g->mBackLimit->transform().position(), backStart);
    EXPECT_EQ(g->mRoads.size(), 5u);
    // Entering the second block moves the back limit to the block just left, which closes the road
    // behind the car.
    EXPECT_TRUE(g->triggerVehicle(car, g->mRoads[1]));
    EXPECT_EQ(g->mRoads.size(), 6u);
    EXPECT_EQ(g->mBackLimit->transform().position(), g->mStraightRoad1->transform().position());
    expectGroupMatchesChain(g);

    for (int step = 0; step < 20; ++step) {
        // The block at the end of the chain, its exit and the front block are all read before the
        // trigger, since the trigger replaces both ends of the chain.
        SceneObject* prevNext = g->mNextRoad;
        // Straight kinds, numbered below RT_LEFT45, have their exit at CP002; turns have one more
        // point and end at CP003. The next block must be laid exactly at that point.
        Vec3 exit =
            Utility::FindChild(prevNext,
                               g->typeOf(prevNext) < PathGenerator::RT_LEFT45 ? "CP002" : "CP003")
                ->transform()
                .position();
        SceneObject* dropped = g->mRoads.front();
        // Collects the blocks that are active now, in the chain or still waiting in the free list,
        // to prove that one entry switches off exactly one of them. A block that is newly switched
        // on is not in this list and so cannot disturb the count.
        std::vector<SceneObject*> on;
        for (SceneObject* b : g->mRoads) on.push_back(b);
        for (SceneObject* b : g->mAvailables)
            if (b->activeSelf()) on.push_back(b);
        // With the chain full the car is in mRoads[1], so mRoads[2] is the block ahead. From A B C
        // D E F, entering C drops A and adds G, giving B C D E F G.
        ASSERT_TRUE(g->triggerVehicle(car, g->mRoads[2]));
        EXPECT_EQ(g->mRoads.size(), 6u);
        // One centimetre of tolerance, as the positions are built up block after block through
        // rotated turns and gather rounding error.
        EXPECT_NEAR(glm::distance(g->mNextRoad->transform().position(), exit), 0.0f, 1e-2f);
        EXPECT_FALSE(dropped->activeSelf());
        int switchedOff = 0;
        for (SceneObject* b : on) switchedOff += b->activeSelf() ? 0 : 1;
        EXPECT_EQ(switchedOff, 1);
        // The entered block was at index 2 and moved down by one when the front was dropped.
        EXPECT_EQ(g->mCurrentRoad, g->mRoads[1]);
        expectGroupMatchesChain(g);
    }
}

TEST_F(RoadTest, SpareBlocksAreDrawnOnlyOncePulledIntoTheRoad) {
    ASSERT_TRUE(eng::SceneManager::loadNow("GameLevel01"));  // blocks with their meshes
    eng::Engine::runFrame(0.02f);
    PathGenerator* g = PathGenerator::GetInstance();
    ASSERT_NE(g, nullptr);
    // Counts the enabled mesh renderers in a block and its children; zero means that nothing of
    // the block is drawn.
    auto drawn = [](SceneObject* b) {
        std::vector<eng::MeshRenderer*> rs;
        b->getComponentsInChildren(rs, true);
        return std::count_if(rs.begin(), rs.end(), [](auto* r) { return r->enabled(); });
    };
    // Without a spare block the loop below would pass without testing anything.
    ASSERT_FALSE(g->mAvailables.empty());
    for (SceneObject* b : g->mAvailables) EXPECT_EQ(drawn(b), 0) << b->name();
    for (SceneObject* b : g->mRoads) EXPECT_GT(drawn(b), 0) << b->name();
    ProbeVehicle* car = vehicle(false);
    // These two entries bring the car to mRoads[1], from where the loop can keep entering
    // mRoads[2].
    ASSERT_TRUE(g->triggerVehicle(car, g->mRoads[0]));
    ASSERT_TRUE(g->triggerVehicle(car, g->mRoads[1]));
    for (int step = 0; step < 20; ++step) {
        ASSERT_TRUE(g->triggerVehicle(car, g->mRoads[2]));
        for (SceneObject* b : g->mRoads) EXPECT_GT(drawn(b), 0) << b->name() << " step " << step;
        // Each entry pairs a block with a renderer that was switched off. An entry for a block in
        // the chain would mean that a piece of road was laid but left invisible.
        for (auto& [block, r] : g->mHiddenRenderers) {
            EXPECT_EQ(std::count(g->mRoads.begin(), g->mRoads.end(), block), 0);
            EXPECT_FALSE(r->enabled());
        }
    }
}

TEST_F(RoadTest, ReenteringCurrentOrLastBlockChangesNothing) {
    PathGenerator* g = loadRoad();
    ProbeVehicle* car = vehicle(false);
    g->triggerVehicle(car, g->mRoads[0]);
    g->triggerVehicle(car, g->mRoads[1]);
    // A copy, not a reference, so the chain can be compared with its state before the two rejected
    // entries.
    auto roads = g->mRoads;
    int status = g->mDirStatus;
    // The block the car is already in is ignored without telling the vehicle.
    EXPECT_FALSE(g->triggerVehicle(car, g->mCurrentRoad));
    EXPECT_EQ(car->lastRoadHits, 0);
    // Turning back into the block just left is refused as well, but here the vehicle is told
    // through hitLastRoad, exactly once.
    EXPECT_FALSE(g->triggerVehicle(car, g->mLastRoad));
    EXPECT_EQ(car->lastRoadHits, 1);
    EXPECT_EQ(g->mRoads, roads);
    EXPECT_EQ(g->mDirStatus, status);
}

TEST_F(RoadTest, TurnBalanceExcludesTheCrowdedSide) {
    PathGenerator* g = loadRoad();
    // The balance is negative after left turns and positive after right turns, 50 for each 45
    // degrees. At 150 either way the crowded side is barred, while 100 still allows both, so the
    // upper limit lies above 100 and no higher than 150.
    struct Case {
        int status;
        bool leftsAllowed, rightsAllowed;
    } cases[] = {{-200, false, true},
                 {-150, false, true},
                 {150, true, false},
                 {100, true, true},
                 {0, true, true}};
    for (const Case& c : cases) {
        int lefts = 0, rights = 0;
        // 300 picks make it practically certain that an allowed side turns up at least once. They
        // all draw on the same few free blocks, so picking alone must not use a block up.
        for (int i = 0; i < 300; ++i) {
            // Set again before every pick, so that each one is made from the same balance.
            g->mDirStatus = c.status;
            PathGenerator::RoadType t;
            ASSERT_NE(g->pickNextRoad(PathGenerator::RT_STRAIGHT1, t), nullptr);
            lefts += (t == PathGenerator::RT_LEFT45 || t == PathGenerator::RT_LEFT90);
            rights += (t == PathGenerator::RT_RIGHT45 || t == PathGenerator::RT_RIGHT90);
        }
        // Checks both directions: a barred side must never be picked, and an allowed one must be
        // picked at least once.
        EXPECT_EQ(lefts > 0, c.leftsAllowed) << "balance " << c.status;
        EXPECT_EQ(rights > 0, c.rightsAllowed) << "balance " << c.status;
    }
}

TEST_F(RoadTest, StraightsWalkTheBalanceBackToZero) {
    PathGenerator* g = loadRoad();
    ProbeVehicle* car = vehicle(false);
    // Only straights can be laid: the turns are taken out of the free list.
    auto isTurn = [&](SceneObject* b) { return g->typeOf(b) >= PathGenerator::RT_LEFT45; };
    // The free list, the type pool and its size are cut down together. A turn type left in the
    // pool would have no free block to go with it.
    g->mAvailables.erase(std::remove_if(g->mAvailables.begin(), g->mAvailables.end(), isTurn),
                         g->mAvailables.end());
    g->mTypePool = {PathGenerator::RT_STRAIGHT1, PathGenerator::RT_STRAIGHTP,
                    PathGenerator::RT_STRAIGHTUP, PathGenerator::RT_STRAIGHTDOWN};
    // Must match the number of entries in mTypePool, which was just replaced.
    g->mPoolSize = 4;
    g->mDirStatus = -200;  // after two 90 degree left turns
    // Each straight moves the balance 50 towards zero. The last value repeats because the balance
    // stops at zero and does not swing to the other side.
    int expected[] = {-150, -100, -50, 0, 0};
    for (int e : expected) {
        ASSERT_TRUE(g->triggerVehicle(car, enterNext(g)));
        EXPECT_EQ(g->mDirStatus, e);
    }
    // The same rule from the positive side: 50 less 50 is 0.
    g->mDirStatus = 50;  // a 45 degree right turn followed by a straight
    ASSERT_TRUE(g->triggerVehicle(car, enterNext(g)));
    EXPECT_EQ(g->mDirStatus, 0);
}

TEST_F(RoadTest, TheTurnAfterTheNextBlockIsPublishedAndNotedWhenTaken) {
    PathGenerator* g = loadRoad();
    ProbeVehicle* car = vehicle(false);
    // The code that the event should carry for a block. Ordinary straights and ramps share 0,
    // while RT_STRAIGHTP has a code of its own although it is not a turn.
    auto codeOf = [g](SceneObject* b) {
        switch (g->typeOf(b)) {
            case PathGenerator::RT_LEFT45:
                return 5;
            case PathGenerator::RT_LEFT90:
                return 1;
            case PathGenerator::RT_RIGHT45:
                return 6;
            case PathGenerator::RT_RIGHT90:
                return 2;
            case PathGenerator::RT_STRAIGHTP:
                return 4;
            default:
                return 0;
        }
    };
    // Nobody listening: nothing is noted.
    ASSERT_FALSE(Events<NextTurnEvent>::hasSubscribers());
    ASSERT_TRUE(g->triggerVehicle(car, enterNext(g)));
    // -1 means that no code has been noted yet; it differs from 0, which is the code for an
    // ordinary straight.
    EXPECT_EQ(g->mLastImageDir, -1);

    std::vector<int> got;
    // Captured by reference, so changing it later changes the answer of the listener that is
    // already subscribed.
    bool take = true;
    // The listener's return value says whether it took the event. The generator writes
    // mLastImageDir only when it did.
    const int id = Events<NextTurnEvent>::subscribe([&](const NextTurnEvent& e) {
        got.push_back(e.code);
        return take;
    });
    for (int i = 0; i < 8; ++i) {
        // The block three ahead when the car enters the next one.
        const int expected = g->mRoads.size() > 3 ? codeOf(g->mRoads[3]) : 0;
        ASSERT_TRUE(g->triggerVehicle(car, enterNext(g)));
        // Exactly one event per entry. The check also protects the got.back() below from an empty
        // list.
        ASSERT_EQ(got.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(got.back(), expected) << i;
        EXPECT_EQ(g->mLastImageDir, expected) << i;
    }
    // A listener that does not take it (the race screen not current): heard, not noted.
    take = false;
    // Put back to -1 so that a code noted by mistake would show.
    g->mLastImageDir = -1;
    ASSERT_TRUE(g->triggerVehicle(car, enterNext(g)));
    // Eight events from the loop and this one, so the listener was called even though it declined.
    EXPECT_EQ(got.size(), 9u);
    EXPECT_EQ(g->mLastImageDir, -1);
    // Straight roads (the menu's preview road) never signal.
    take = true;
    Utility::straightRoads = true;
    ASSERT_TRUE(g->triggerVehicle(car, enterNext(g)));
    // Restored before the checks, since the flag is static and would affect any road laid later.
    Utility::straightRoads = false;
    // Still nine: no event at all was sent for the straight road, although the listener would have
    // taken it.
    EXPECT_EQ(got.size(), 9u);
    // The listener refers to local variables of this test, so it must not stay subscribed after
    // they are gone.
    Events<NextTurnEvent>::unsubscribe(id);
    EXPECT_FALSE(Events<NextTurnEvent>::hasSubscribers());
}

TEST_F(RoadTest, LaneMarkersGiveCountWidthAndOffsets) {
    // Offsets are centred on the road and are not the marker positions: markers at 1 and 5 give a
    // width of 5 - 1 = 4 and offsets of -2 and 2. The right side takes the negative half and the
    // left side the positive half, both in ascending order. The order of the cases matters,
    // because the last one has no markers and expects the 2 and 4 left behind by the case before
    // it.
    struct Case {
        std::vector<std::pair<const char*, float>> markers;
        int count;
        float width;
        std::vector<float> right, left, all;
    } cases[] = {
        {{{"lane1", -7.5f}, {"lane2", -2.5f}, {"lane3", 2.5f}, {"lane4", 7.5f}},
         4,
         5.0f,
         {-7.5f, -2.5f},
         {2.5f, 7.5f},
         {-7.5f, -2.5f, 2.5f, 7.5f}},
        {{{"lane0", -12.5f},
          {"lane1", -7.5f},
          {"lane2", -2.5f},
          {"lane3", 2.5f},
          {"lane4", 7.5f},
          {"lane5", 12.5f}},
         6,
         5.0f,
         {-12.5f, -7.5f, -2.5f},
         {2.5f, 7.5f, 12.5f},
         {-12.5f, -7.5f, -2.5f, 2.5f, 7.5f, 12.5f}},
        {{{"lane2", 1.0f}, {"lane3", 5.0f}}, 2, 4.0f, {-2.0f}, {2.0f}, {-2.0f, 2.0f}},
        // No markers: count and width stay, every offset is 0.
        {{}, 2, 4.0f, {0.0f}, {0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // A restart clears the lanes and the track of the previous case, but not the static lane
        // values, which the last case depends on.
        eng::Engine::shutdown();
        eng::Engine::init();
        SceneObject* lanes = SceneObject::create("lanes");
        for (auto& [n, x] : c.markers)
            SceneObject::create(n, lanes)->transform().setPosition(Vec3(x, 0, 3));
        SceneObject* track = SceneObject::create("Track");
        track->addComponent<PathGenerator>();  // awake measures the lanes
        EXPECT_EQ(PathGenerator::laneCount, c.count);
        EXPECT_FLOAT_EQ(PathGenerator::laneW, c.width);
        EXPECT_EQ(PathGenerator::roadRightOffsets, c.right);
        EXPECT_EQ(PathGenerator::roadLeftOffsets, c.left);
        EXPECT_EQ(PathGenerator::roadOffsets, c.all);
        // Measured markers are no longer needed, so their parent is marked for removal. The case
        // without markers makes no demand here.
        EXPECT_TRUE(lanes->pendingDestroy() || c.markers.empty());
    }
    // Drops the messages of the cases above, so the line looked for at the end comes from loading
    // the scene.
    eng::Log::clearKept();
    eng::Engine::shutdown();
    eng::Engine::init();
    // The last case left 2 and 4 in these statics. They are set to the values that the log line
    // below should report.
    PathGenerator::laneCount = 6;
    PathGenerator::laneW = 5;
    loadRoad();
    EXPECT_TRUE(eng::Log::contains("lane ct 6 lane dist 5"));
}

TEST_F(RoadTest, CollidersGetRoadOrGroundMaterialAndShadowsFollowMaterials) {
    PathGenerator* g = loadRoad();
    SceneObject* s1 = g->mStraightRoad1;
    // For a box collider the height decides the material: exactly 1 is road, while 1.01 is already
    // ground. One centimetre in the scene data therefore changes how a surface is treated. The
    // mesh collider of the deck counts as road too.
    EXPECT_EQ(s1->findChild("surface")->getComponent<eng::BoxCollider>()->materialName(),
              "roadmat");  // height 1
    EXPECT_EQ(s1->findChild("verge")->getComponent<eng::BoxCollider>()->materialName(),
              "mapmat");  // height 1.01
    EXPECT_EQ(s1->findChild("deck")->getComponent<eng::MeshCollider>()->materialName(), "roadmat");
    // The collider holds the very same material object as the static roadMat, not an equal copy.
    EXPECT_EQ(PathGenerator::roadMat,
              s1->findChild("deck")->getComponent<eng::MeshCollider>()->sharedMaterial());
    auto* paint = s1->findChild("paint")->getComponent<eng::MeshRenderer>();
    auto* tree = s1->findChild("tree")->getComponent<eng::MeshRenderer>();
    // Paint lies flat on the road, so it takes shadows but casts none; the tree in this scene does
    // neither.
    EXPECT_FALSE(paint->castShadows);
    EXPECT_TRUE(paint->receiveShadows);
    EXPECT_FALSE(tree->castShadows);
    EXPECT_FALSE(tree->receiveShadows);
}

TEST_F(RoadTest, RoadZoneAdvancesOnlyForThePlayer) {
    PathGenerator* g = loadRoad();
    ProbeVehicle* traffic = vehicle(true);
    ProbeVehicle* car = vehicle(false);
    auto* zone2 = g->mRoads[1]->findChild("zone")->getComponent<RoadCollision>();
    ASSERT_NE(zone2, nullptr);
    // Traffic goes first to show that its entry updates only its own block. The chain stays at 4,
    // and the same block still counts as new when the player enters it.
    zone2->onTriggerEnter(colliderOf(traffic));
    EXPECT_EQ(traffic->changes, 1);
    EXPECT_EQ(traffic->mCurrentRoad, g->mRoads[1]);
    EXPECT_EQ(g->mRoads.size(), 4u);
    zone2->onTriggerEnter(colliderOf(car));
    EXPECT_EQ(car->changes, 1);
    EXPECT_EQ(g->mRoads.size(), 5u);
    // The second block is an unrotated straight, so its direction is plain +z.
    EXPECT_EQ(car->mRoadDir, Vec3(0, 0, 1));
    // The generator refuses a block that is already current, and the zone then leaves the vehicle
    // alone as well.
    zone2->onTriggerEnter(colliderOf(car));  // the block it is already in
    EXPECT_EQ(car->changes, 1);
}

TEST_F(RoadTest, LimitAndStartZonesReactToTheRightVehicles) {
    loadRoad();
    ProbeVehicle* traffic = vehicle(true);
    ProbeVehicle* car = vehicle(false);
    // The zone sits in a child because it is the parent area as a whole that gets removed when the
    // player leaves.
    SceneObject* area = SceneObject::create("startArea");
    SceneObject* zoneObj = SceneObject::create("zone", area);
    auto* start = zoneObj->addComponent<StartRoadLeave>();
    // Set to true so that the false after the frame can only come from the start zone coming to
    // life.
    AICar::resetOk = true;
    eng::Engine::runFrame(0.02f);
    EXPECT_FALSE(AICar::resetOk);
    start->onTriggerExit(colliderOf(traffic));
    EXPECT_FALSE(area->pendingDestroy());
    // The player leaving removes the start area and gives the reset permission back; traffic
    // leaving, just above, does neither.
    start->onTriggerExit(colliderOf(car));
    EXPECT_TRUE(area->pendingDestroy());
    EXPECT_TRUE(AICar::resetOk);

    // The back limit works the other way round: the player passes unnoticed, and traffic gets
    // hitLimit with back set to true.
    auto* back = SceneObject::find("back")->getComponent<LimitCollision>();
    back->onTriggerEnter(colliderOf(car));
    EXPECT_EQ(car->limits, 0);
    back->onTriggerEnter(colliderOf(traffic));
    EXPECT_EQ(traffic->limits, 1);
    EXPECT_TRUE(traffic->lastBack);
}

TEST_F(RoadTest, CheckpointMarkerSitsOnTheGroundAndHides) {
    PathGenerator* g = loadRoad();
    // A layer mask has one bit per layer, so the layer's index becomes a shift.
    BaseVehicle::carzMask = 1 << eng::Layers::add("carz");
    eng::Engine::runFrame(0.05f);  // colliders in the world
    // Asked for at a height of 3, the marker must drop onto the surface below it.
    g->showCheckPoint(Vec3(0, 3, 50), eng::euler(0, 30, 0));
    EXPECT_TRUE(g->mCheckPoint->activeSelf());
    EXPECT_NEAR(g->mCheckPoint->transform().position().y, 0.0f,
                1e-3f);  // top of the height-1 surface box
    g->showCheckPoint(Vec3(500, 3, 50),
                      eng::identityQuat());  // nothing below: stays at the given height
    EXPECT_NEAR(g->mCheckPoint->transform().position().y, 3.0f, 1e-4f);
    g->checkPointReached();
    EXPECT_FALSE(g->mCheckPoint->activeSelf());
}

// A mark laid before a shift and continued after it stays joined on the ground:
// the marks move with the world and new sections come in shifted by skidOffset.
TEST_F(RoadTest, SkidMarksContinueAcrossAnOriginShift) {
    // The restart leaves a world that holds only the objects made here, so nothing else reacts to
    // the shift.
    eng::Engine::shutdown();
    eng::Engine::init();
    // The offset is static and may still hold the shift of an earlier test.
    PlayerCar::skidOffset = Vec3(0.0f);
    SceneObject* holder = SceneObject::create("Skidmarks");
    auto* marks = SceneObject::create("m1", holder)->addComponent<Skidmark>();
    SceneObject* carObj = SceneObject::create("car");
    // 3100 m out along x, beyond the 3 km limit, so the next frame moves the origin.
    const Vec3 wheel(3100.0f, 0.0f, 40.0f);
    carObj->transform().setPosition(wheel);
    auto* fixer = carObj->addComponent<OriginFixer>();
    fixer->vehicle = &carObj->transform();
    const Vec3 up(0, 1, 0);
    // -1 starts a new trail. The returned index is passed to the next call, which joins its
    // section to this one.
    int last = marks->AddSkidMark(wheel + PlayerCar::skidOffset, up, 0.5f, -1);
    last = marks->AddSkidMark(wheel + Vec3(0, 0, 2) + PlayerCar::skidOffset, up, 0.5f, last);
    eng::Engine::runFrame(0.02f);  // the car is past 3 km: the world shifts
    // The shift takes the car's x and z but leaves heights alone, here (3100, 0, 40).
    const Vec3 d(wheel.x, 0.0f, wheel.z);
    ASSERT_EQ(PlayerCar::skidOffset, d);
    // The wheel has rolled on 2 m on the shifted ground.
    const Vec3 now = wheel + Vec3(0, 0, 4) - d;
    // The wheel is now at (0, 0, 4). Adding the offset gives (3100, 0, 44), the place it would
    // have had without a shift. Sections are stored in that unshifted frame, and the moved holder
    // brings them back to the ground.
    last = marks->AddSkidMark(now + PlayerCar::skidOffset, up, 0.5f, last);
    // LastIndex leads from the new section to the one it continues, laid before the shift.
    const auto& prev = marks->section(marks->section(last).LastIndex);
    const Vec3 origin = holder->transform().position();
    // A section is stored 2 cm above the ground, hence the 0.02. Relative to the moved holder it
    // should appear at (0, 0.02, 2).
    EXPECT_LT(glm::distance(origin + prev.Pos, wheel + Vec3(0, 0.02f, 2) - d), 1e-2f)
        << "the old section moved with the world";
    // The marks were laid at z 2 and z 4, so they must be 2 m apart. Without the offset the gap
    // would be about 3 km.
    EXPECT_NEAR(glm::distance(origin + marks->section(last).Pos, origin + prev.Pos), 2.0f, 1e-2f)
        << "the new one joins it without a jump";
}

TEST_F(RoadTest, OriginShiftsBeyondThreeKilometres) {
    // The distance is measured on the ground plane. The first car is about 3000.7 m away if its
    // height of 100 counts, yet must not cause a shift. The third has neither axis beyond 3000,
    // but the two together give about 3048 m and do cause one.
    struct Case {
        Vec3 car;
        bool shift;
    } cases[] = {{{2999, 100, 0}, false}, {{3001, 0, 0}, true}, {{2000, 5, 2300}, true}};
    for (const Case& c : cases) {
        eng::Engine::shutdown();
        eng::Engine::init();
        PlayerCar::skidOffset = Vec3(0.0f);
        SceneObject* carObj = SceneObject::create("car");
        carObj->transform().setPosition(c.car);
        // The wheel is there to catch a double shift: it moves with its parent and must not be
        // moved a second time itself.
        SceneObject* child = SceneObject::create("wheel", carObj);
        child->transform().setLocalPosition(Vec3(1, 0, 0));
        SceneObject* house = SceneObject::create("house");
        house->transform().setPosition(Vec3(10, 2, 10));
        SceneObject* fx = SceneObject::create("fx");
        auto* playing = fx->addComponent<eng::ParticleEmitter>();
        playing->maxParticles = 4;
        playing->play();
        playing->emit(2);
        // A second emitter that is paused, because the shift has to move particles without
        // starting or stopping any effect.
        auto* paused = SceneObject::create("fx2")->addComponent<eng::ParticleEmitter>();
        paused->maxParticles = 4;
        paused->emit(1);
        paused->pause();
        // Copied before the frame, as both the shift and the particle's own motion change the
        // original.
        Vec3 p0 = playing->particles()[0].position;
        auto* fixer = carObj->addComponent<OriginFixer>();
        fixer->vehicle = &carObj->transform();
        eng::Log::clearKept();
        eng::Engine::runFrame(0.02f);
        // The expected shift has no height part, so the 5 m of the third car stays in its
        // position.
        Vec3 d = c.shift ? Vec3(c.car.x, 0, c.car.z) : Vec3(0.0f);
        // The message must appear when the world moves and must be absent when it does not.
        EXPECT_EQ(eng::Log::contains("world origin fixed at "), c.shift);
        EXPECT_LT(glm::distance(house->transform().position(), Vec3(10, 2, 10) - d), 1e-2f);
        EXPECT_LT(glm::distance(child->transform().position(), c.car + Vec3(1, 0, 0) - d), 1e-2f);
        EXPECT_EQ(PlayerCar::skidOffset, d);
        // Makes sure that the particle read next still exists.
        ASSERT_GE(playing->particleCount(), 2);
        // The particle also travels by itself during the frame, so a whole metre is allowed. That
        // is still tiny against a shift of 3 km.
        EXPECT_LT(glm::distance(playing->particles()[0].position, p0 - d),
                  1.0f);  // moved with the world
        EXPECT_TRUE(playing->isPlaying() && !playing->isPaused());
        EXPECT_TRUE(paused->isPaused());
    }
}

TEST_F(RoadTest, OriginShiftMovesTheRoadCurveWithTheBlocks) {
    PathGenerator* g = loadRoad();
    // Taken by value before the shift. The curve must follow the blocks, or everything that reads
    // the road from it would be 3.5 km off.
    Vec3 start = g->mSplines->positionAt(0.0f);
    SceneObject* carObj = SceneObject::create("car");
    carObj->transform().setPosition(Vec3(0, 0, 3500));
    carObj->addComponent<OriginFixer>()->vehicle = &carObj->transform();
    eng::Engine::runFrame(0.02f);
    EXPECT_LT(glm::distance(g->mSplines->positionAt(0.0f), start - Vec3(0, 0, 3500)), 1e-2f);
    // The car stood at height 0, so after the shift it is exactly at the origin.
    EXPECT_LT(glm::distance(carObj->transform().position(), Vec3(0.0f)), 1e-3f);
}

TEST_F(RoadTest, BlobLiesLevelUnderAPitchedCar) {
    SceneObject* car = SceneObject::create("car");
    car->transform().setPosition(Vec3(5, 1, 5));
    car->transform().setRotation(eng::euler(-20, 40, 0));  // nose up, heading 40
    SceneObject* blob = SceneObject::create("blob", car);
    // 0.4 m below the car in its own frame. With the car pitched by 20 degrees a plain child would
    // swing about 0.14 m sideways and sit at a height of about 0.62.
    blob->transform().setLocalPosition(Vec3(0, -0.4f, 0));
    blob->addComponent<PosKeeperBlob>();
    eng::Engine::runFrame(0.02f);
    // The offset is applied straight down in the world instead: 1 - 0.4 = 0.6, with x and z those
    // of the car.
    EXPECT_LT(glm::distance(blob->transform().position(), Vec3(5, 0.6f, 5)), 1e-4f);
    // The 90 degree pitch lays the blob flat. It keeps the car's heading of 40 and ignores the
    // nose-up angle.
    EXPECT_LT(eng::angle(blob->transform().rotation(), eng::euler(90, 40, 0)), 0.05f);
}

TEST_F(RoadTest, DomeFollowsTheRegisteredCarAtItsHeight) {
    SceneObject* dome = SceneObject::create("skydome");
    dome->transform().setPosition(Vec3(1, 30, 2));
    auto* keeper = dome->addComponent<PosKeeperDome>();
    SceneObject* car = SceneObject::create("car");
    car->transform().setPosition(Vec3(100, 7, -40));
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(dome->transform().position(), Vec3(1, 30, 2));  // not registered yet
    keeper->registerPlayer(car->addComponent<OriginFixer>());
    eng::Engine::runFrame(0.02f);
    // The dome's own starting x and z are kept as an offset, 100 + 1 and -40 + 2, while its height
    // stays at 30 whatever the car's height is.
    EXPECT_EQ(dome->transform().position(), Vec3(101, 30, -38));

    // The race ends: the car goes before the dome and the dome stays where it was.
    SceneObject::destroy(car);
    // Destruction takes effect during the frame. The dome must have let go of the car by then, and
    // the further frame below shows that it runs without a target.
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(keeper->mTarget, nullptr);
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(dome->transform().position(), Vec3(101, 30, -38));

    // A dome that goes first leaves nothing behind on the next car.
    SceneObject* next = SceneObject::create("car2");
    // The opposite order, with no expectation: if the car's fixer still held the destroyed dome,
    // the frame after the car is destroyed would touch freed memory.
    keeper->registerPlayer(next->addComponent<OriginFixer>());
    SceneObject::destroy(dome);
    eng::Engine::runFrame(0.02f);
    SceneObject::destroy(next);
    eng::Engine::runFrame(0.02f);
}

TEST_F(RoadTest, RoadMeshJoinsBlocksWithoutAStep) {
    ASSERT_TRUE(eng::SceneManager::loadNow("GameLevel01"));
    eng::Engine::runFrame(0.02f);
    PathGenerator* g = PathGenerator::GetInstance();
    ASSERT_NE(g, nullptr);
    ProbeVehicle* car = vehicle(false);
    // More entries than the six blocks the chain can hold, so the road checked below was laid by
    // the generator while driving and is not the starting chain.
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(g->triggerVehicle(car, enterNext(g)));
    eng::Engine::runFrame(0.05f);  // moved colliders reach the physics world
    int joints = 0;
    for (size_t i = 0; i + 1 < g->mRoads.size(); ++i) {
        SceneObject* exit =
            Utility::FindChild(g->mRoads[i], g->typeOf(g->mRoads[i]) < 4 ? "CP002" : "CP003");
        Vec3 p = exit->transform().position();
        Vec3 f = exit->transform().forward(), r = exit->transform().right();
        // Five points across the road, since a joint can fit in the middle and still have a step
        // near the edges.
        for (float side : {-12.0f, -4.0f, 0.0f, 4.0f, 12.0f}) {
            eng::RaycastHit before, after;
            // Starts 5 m above the joint so that the downward ray begins clear of the surface.
            Vec3 q = p + r * side + Vec3(0, 5, 0);
            // Probes 0.3 m before and 0.3 m after the joint. Both hits must be within 3 cm of the
            // exit's height, which leaves room for a gentle slope but not for a step.
            ASSERT_TRUE(eng::Physics::raycast(q - f * 0.3f, Vec3(0, -1, 0), 20.0f, before))
                << g->mRoads[i]->name() << " side " << side;
            ASSERT_TRUE(eng::Physics::raycast(q + f * 0.3f, Vec3(0, -1, 0), 20.0f, after))
                << g->mRoads[i + 1]->name() << " side " << side << " at "
                << Utility::tostr(q + f * 0.3f);
            EXPECT_NEAR(before.point.y, p.y, 0.03f) << g->mRoads[i]->name() << " side " << side;
            EXPECT_NEAR(after.point.y, p.y, 0.03f) << g->mRoads[i + 1]->name() << " side " << side;
            EXPECT_EQ(after.collider->materialName(), "roadmat");
        }
        ++joints;
    }
    // Six blocks have five joints. This also fails if the chain was too short for the loop to test
    // them.
    EXPECT_EQ(joints, 5);
}

// The drawn road joins the rows of straight runs, the collider keeps them all:
// the picture must still be the collider's surface (same corners, same area),
// curves must keep every row, and no drawn triangle may span more road than
// per-vertex fog can follow.
TEST_F(RoadTest, DrawnRoadIsTheCollidersSurfaceWithStraightRowsJoined) {
    ASSERT_TRUE(eng::SceneManager::loadNow("GameLevel01"));
    eng::Engine::runFrame(0.02f);
    // Marks the blocks whose rows are joined when drawn. A ramp is not one of them: it runs
    // straight ahead, but its height changes along the way.
    struct Case {
        const char* block;
        bool straight;
    };
    const Case cases[] = {
        {"Straight1", true}, {"Crossing", true},  {"RampUp", false},
        {"Left90A", false},  {"Right45A", false},
    };
    // Adds up half the cross product of two edges for each triangle in the index range [from, to),
    // in double so that many small triangles do not lose precision.
    auto area = [](const std::vector<Vec3>& p, const std::vector<uint32_t>& t, size_t from,
                   size_t to) {
        double a = 0.0;
        for (size_t i = from; i + 2 < to; i += 3)
            a += 0.5 * glm::length(glm::cross(p[t[i + 1]] - p[t[i]], p[t[i + 2]] - p[t[i]]));
        return a;
    };
    // Turns a position into text rounded to the millimetre, so corners from the drawn mesh and
    // from the collider can be matched in spite of tiny float differences.
    auto key = [](const Vec3& v) {
        return std::to_string(std::lround(v.x * 1000.0f)) + "," +
               std::to_string(std::lround(v.y * 1000.0f)) + "," +
               std::to_string(std::lround(v.z * 1000.0f));
    };
    for (const Case& c : cases) {
        SceneObject* block = SceneObject::find(c.block);
        ASSERT_NE(block, nullptr) << c.block;
        SceneObject* road = Utility::FindChild(block, "road");
        ASSERT_NE(road, nullptr) << c.block;
        auto* rm = road->getComponent<RoadMesh>();
        auto* mr = road->getComponent<eng::MeshRenderer>();
        auto* mc = road->getComponent<eng::MeshCollider>();
        ASSERT_TRUE(rm && mr && mr->mesh && mc) << c.block;
        const auto& pos = mr->mesh->positions;
        const auto& tri = mr->mesh->triangles;
        // Road triangles come first in the index list and ground triangles follow. This is a
        // position in that list, so dividing by 3 gives a number of triangles.
        const size_t roadEnd = rm->groundTriangleStart();
        const size_t drawn = roadEnd / 3, solid = mc->indices().size() / 3;
        std::set<std::string> corners;
        for (const Vec3& v : mc->vertices()) corners.insert(key(v));
        // A drawn triangle is the collider's surface, or paint laid 5 mm over it.
        double surface = 0.0, paint = 0.0;
        size_t surfaceTris = 0;
        int invented = 0;
        for (size_t i = 0; i + 2 < roadEnd; i += 3) {
            // All three corners have to pass the same test. A triangle with some corners on the
            // surface and others raised is neither surface nor paint and counts as invented.
            bool onSurface = true, painted = true;
            for (size_t k = i; k < i + 3; ++k) {
                const Vec3& v = pos[tri[k]];
                onSurface = onSurface && corners.count(key(v));
                // Steps 5 mm back along the vertex normal. If that lands on a collider corner, the
                // vertex belongs to paint lifted off the road.
                painted = painted && corners.count(key(v - mr->mesh->normals[tri[k]] * 0.005f));
            }
            const double a = area(pos, tri, i, i + 3);
            if (onSurface)
                surface += a, ++surfaceTris;
            else if (painted)
                paint += a;
            else
                ++invented;
        }
        const double b = area(mc->vertices(), mc->indices(), 0, mc->indices().size());
        // Matching corners alone would not reveal a hole or a triangle drawn twice; comparing the
        // total area does.
        EXPECT_NEAR(surface, b, b * 1e-3) << c.block;
        EXPECT_EQ(invented, 0) << c.block << ": drawn triangles off the collider's surface";
        EXPECT_LT(paint, b * 0.05) << c.block;
        if (c.straight) {
            // Joining must cut the triangles to less than a third of the collider's, even with the
            // paint triangles included.
            EXPECT_LT(drawn * 3, solid) << c.block;
            // The block runs along its local z: no triangle, road or ground, spans more than 15 m.
            float longest = 0.0f;
            for (size_t i = 0; i + 2 < tri.size(); i += 3) {
                // The triangle's extent along the length of the block, from its lowest to its
                // highest local z.
                float z0 = std::min({pos[tri[i]].z, pos[tri[i + 1]].z, pos[tri[i + 2]].z});
                float z1 = std::max({pos[tri[i]].z, pos[tri[i + 1]].z, pos[tri[i + 2]].z});
                longest = std::max(longest, z1 - z0);
            }
            EXPECT_LE(longest, 15.01f) << c.block;
            // The lower bound proves that rows really were joined and that the 15 m limit was not
            // met simply by leaving them short.
            EXPECT_GT(longest, 10.0f) << c.block;
        } else if (std::string(c.block) != "RampUp") {
            // Counts only the surface triangles, because the paint would raise the drawn total
            // above the collider's. RampUp is checked for area, invented triangles and paint
            // alone.
            EXPECT_EQ(surfaceTris, solid) << c.block << ": a turn keeps every row";
        }
    }
}

// Every block may follow every other: at each joint the ground (drawn or
// solid) and the scenery must stay off the road of both blocks, so no grass
// shows across the road and nothing solid stands on a ramp's surface.
TEST_F(RoadTest, GroundStaysBelowTheRoadAtEveryJoint) {
    // Eight blocks give 56 ordered pairs on each level, as A followed by B is a different joint
    // from B followed by A.
    const char* blocks[] = {"Straight1", "Crossing", "RampUp",   "RampDown",
                            "Left90A",   "Left45A",  "Right90A", "Right45A"};
    struct Tri {
        Vec3 a, b, c;
    };
    // World triangles of a block's meshes: the road's own and the ground's.
    auto collect = [](SceneObject* block, std::vector<Tri>& road, std::vector<Tri>& ground) {
        // Walks the whole hierarchy with a list of its own, so meshes at any depth are found
        // without recursion.
        std::vector<SceneObject*> stack{block};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            for (eng::Transform* ch : o->transform().children())
                stack.push_back(&ch->sceneObject());
            auto* mr = o->getComponent<eng::MeshRenderer>();
            if (!mr || !mr->mesh) continue;
            auto* rm = o->getComponent<RoadMesh>();
            // Only road meshes and objects named "ground" take part; other meshes of the block are
            // left out.
            if (!rm && o->name() != "ground") continue;
            const auto& pos = mr->mesh->positions;
            const auto& t = mr->mesh->triangles;
            // A plain ground object has no road part, so starting from 0 makes every one of its
            // triangles ground.
            size_t groundFrom = rm ? rm->groundTriangleStart() : 0;
            for (size_t i = 0; i + 2 < t.size(); i += 3) {
                // The side embankments and walls run down into the ground by design.
                if (rm && i < groundFrom && mr->mesh->colors[t[i]] == rm->skirtColor) continue;
                Tri w{o->transform().transformPoint(pos[t[i]]),
                      o->transform().transformPoint(pos[t[i + 1]]),
                      o->transform().transformPoint(pos[t[i + 2]])};
                (i >= groundFrom ? ground : road).push_back(w);
            }
        }
    };
    // Height of a triangle over the point (x, z), if the point lies in it.
    auto heightAt = [](const Tri& t, float x, float z, float& y) {
        // Twice the triangle's area seen from above. It is near zero for an upright triangle,
        // which has no single height over a point and would cause a division by zero.
        float d = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
        if (std::fabs(d) < 1e-6f) return false;
        // The weights of the corners at (x, z), which add up to 1. All three are positive inside
        // the triangle, and the same weights then blend the corner heights.
        float l1 = ((t.b.z - t.c.z) * (x - t.c.x) + (t.c.x - t.b.x) * (z - t.c.z)) / d;
        float l2 = ((t.c.z - t.a.z) * (x - t.c.x) + (t.a.x - t.c.x) * (z - t.c.z)) / d;
        float l3 = 1.0f - l1 - l2;
        // The small negative allowance counts points on an edge as inside, so none slips through
        // between two neighbouring triangles.
        if (l1 < -1e-4f || l2 < -1e-4f || l3 < -1e-4f) return false;
        y = l1 * t.a.y + l2 * t.b.y + l3 * t.c.y;
        return true;
    };
    for (int level = 1; level <= 5; ++level) {
        std::string scene = "GameLevel0" + std::to_string(level);
        ASSERT_TRUE(eng::SceneManager::loadNow(scene));
        eng::Engine::runFrame(0.02f);
        PathGenerator* g = PathGenerator::GetInstance();
        ASSERT_NE(g, nullptr);
        // The start barrier rides on the first block only until it is recycled.
        if (SceneObject* barrier = SceneObject::find("StartBarrier")) barrier->setActive(false);
        for (const char* an : blocks)
            for (const char* bn : blocks) {
                // One object cannot stand in two places, so a block is not tested behind itself.
                if (std::string(an) == bn) continue;
                SceneObject* a = SceneObject::find(an);
                SceneObject* b = SceneObject::find(bn);
                ASSERT_TRUE(a && b) << scene << " " << an << " " << bn;
                // Out of the way of every other block, as the generator lays them.
                a->transform().setPositionAndRotation(Vec3(0, 500, 0), eng::identityQuat());
                // The exit belongs to the first block and moves with it, so it is read only after
                // that block has been placed. The second block then takes over both its position
                // and its direction.
                SceneObject* exit = Utility::FindChild(a, g->typeOf(a) < 4 ? "CP002" : "CP003");
                b->transform().setPositionAndRotation(exit->transform().position(),
                                                      exit->transform().rotation());
                Vec3 joint = exit->transform().position();
                std::vector<Tri> road, ground;
                collect(a, road, ground);
                collect(b, road, ground);
                ASSERT_FALSE(road.empty());
                // Counts overlaps between road and ground triangles. One road triangle may be
                // counted several times, which does no harm as the only good result is zero.
                int covered = 0;
                for (const Tri& r : road) {
                    // Each road triangle is tested at its centre alone, and only within 30 m of
                    // the joint, where the neighbour's ground can reach over it.
                    Vec3 c = (r.a + r.b + r.c) / 3.0f;
                    if (glm::length(c - joint) > 30.0f) continue;
                    for (const Tri& gt : ground) {
                        float y = 0.0f;
                        // Ground counts as covering the road unless it lies at least 2 mm lower,
                        // so surfaces at nearly the same height fail as well.
                        if (heightAt(gt, c.x, c.z, y) && y > c.y - 0.002f) ++covered;
                    }
                }
                EXPECT_EQ(covered, 0)
                    << scene << ": ground over the road where " << bn << " follows " << an;

                // The solid ground as well: down onto the lanes near the joint, the road is hit
                // first.
                eng::Engine::runFrame(0.02f);  // moved colliders reach the physics world
                Vec3 f = exit->transform().forward(), rt = exit->transform().right();
                int wrong = 0;
                std::string what;
                // Steps of 1.5 are exact in float, so the loop really reaches 15 and covers both
                // sides of the joint evenly.
                for (float along = -15.0f; along <= 15.0f; along += 1.5f)
                    for (float side : {-14.0f, -7.0f, 0.0f, 7.0f, 14.0f}) {
                        // Half the road's width at 5 m a lane, less half a metre at the edge. Six
                        // lanes give 14.5 and keep all five points; four lanes give 9.5 and leave
                        // out the two at 14.
                        if (std::fabs(side) > PathGenerator::laneCount * 2.5f - 0.5f) continue;
                        eng::RaycastHit hit;
                        Vec3 q = joint + f * along + rt * side + Vec3(0, 6, 0);
                        // Only a hit on something other than road counts as wrong; a ray that hits
                        // nothing is passed over.
                        if (eng::Physics::raycast(q, Vec3(0, -1, 0), 20.0f, hit) &&
                            hit.collider->materialName() != "roadmat") {
                            ++wrong;
                            // Keeps the last offender for the failure message.
                            what = hit.collider->sceneObject().name() + " at " +
                                   Utility::tostr(hit.point);
                        }
                    }
                EXPECT_EQ(wrong, 0)
                    << scene << ": " << what << " above the road where " << bn << " follows " << an;
                // Both blocks go back to the parking place, so the next pair stands alone at its
                // height of 500.
                for (SceneObject* o : {a, b})
                    o->transform().setPositionAndRotation(g->roadDeadPos, eng::identityQuat());
            }
    }
}

// A traffic signal shows one lamp at a time: at each head of every road's
// crossing exactly one lamp is lit (drawn unlit, so it glows) and the other is a dark lens.
TEST(RoadScenes, EachTrafficSignalHasOneLampLit) {
    // Works on the scene files themselves, without an engine, so it is a plain TEST outside the
    // fixture.
    for (int level = 1; level <= 5; ++level) {
        std::string path = std::string(KERBLINE_ASSET_DIR) + "/scenes/GameLevel0" +
                           std::to_string(level) + ".json";
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        nlohmann::json scene = nlohmann::json::parse(in);
        const nlohmann::json* crosswalk = nullptr;
        // A std::function because the lambda calls itself. The pointer it stores leads into the
        // parsed scene, which therefore has to stay unchanged and alive while the pointer is used.
        std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& o) {
            if (o.value("name", "") == "crosswalk") crosswalk = &o;
            if (o.contains("children"))
                for (const auto& ch : o["children"]) find(ch);
        };
        for (const auto& o : scene["objects"]) find(o);
        ASSERT_NE(crosswalk, nullptr) << path;
        // Spheres by head (their x), split into lit and dark.
        std::map<int, int> lit, dark;
        // Counts an object's own spheres by head and widens the brightness range with each one. It
        // does not look into children, which is what keeps the dark lenses of the crosswalk apart
        // from the lamps in its child.
        auto spheres = [](const nlohmann::json& obj, std::map<int, int>& into, float& brightest,
                          float& darkest) {
            for (const auto& c : obj["components"])
                if (c.contains("mesh"))
                    for (const auto& part : c["mesh"]["parts"])
                        if (part.contains("sphere")) {
                            const auto& sp = part["sphere"];
                            // Brightness is the strongest colour channel, so a pure red or green
                            // lamp counts as bright although its other channels are low.
                            float v =
                                std::max({sp["color"][0].get<float>(), sp["color"][1].get<float>(),
                                          sp["color"][2].get<float>()});
                            brightest = std::max(brightest, v);
                            darkest = std::min(darkest, v);
                            // Rounding x to a whole number puts all spheres of one head under the
                            // same key.
                            ++into[static_cast<int>(std::lround(sp["center"][0].get<float>()))];
                        }
        };
        // Each maximum starts at 0 and each minimum at 1, so the first sphere replaces them. With
        // no spheres these limits would pass unchanged; the size checks below catch that.
        float darkMax = 0.0f, darkMin = 1.0f, litMax = 0.0f, litMin = 1.0f;
        spheres(*crosswalk, dark, darkMax, darkMin);
        const nlohmann::json* lamps = nullptr;
        if (crosswalk->contains("children"))
            for (const auto& ch : (*crosswalk)["children"])
                if (ch.value("name", "") == "signalLamps") lamps = &ch;
        ASSERT_NE(lamps, nullptr) << path;
        // The lamps' material has to be in the first component, as that is the one read here.
        EXPECT_EQ((*lamps)["components"][0]["material"]["shader"], "unlit") << path;
        spheres(*lamps, lit, litMax, litMin);
        EXPECT_EQ(lit.size(), 2u) << path;
        EXPECT_EQ(lit.size(), dark.size()) << path;
        for (auto [x, n] : lit) {
            EXPECT_EQ(n, 1) << path << " head at x " << x;
            // Looking up a head that has no dark lens adds it with a count of 0, so a missing lens
            // fails here too.
            EXPECT_EQ(dark[x], 1) << path << " head at x " << x;
        }
        // The wide gap between 0.3 and 0.8 keeps lit and dark clearly apart: the brightest dark
        // lens is held against the lower limit and the dimmest lit lamp against the upper one.
        EXPECT_LT(darkMax, 0.3f) << path << ": a lens that should be dark looks lit";
        EXPECT_GT(litMin, 0.8f) << path;
    }
}

}  // namespace
