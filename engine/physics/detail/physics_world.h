#pragma once
// Private to engine/physics: the Bullet world behind the components. Game code
// never includes this header.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/contact.h"
#include "engine/core/math.h"
#include "engine/physics/detail/key_order.h"
#include "engine/physics/detail/ray_triangle.h"
#include "engine/physics/raycast_hit.h"

namespace eng {
class Collider;
class RigidBody;
class SceneObject;
class Transform;
class WheelCollider;
}  // namespace eng

namespace eng::physics_detail {

/// User pointer of every Bullet object: what the filter and the queries need.
struct Entry {
    Collider* collider = nullptr;  // own object of one collider (static or trigger)
    RigidBody* body = nullptr;     // compound of a rigid body
    RigidBody* owner = nullptr;    // the rigid body it moves with (null: static)
    unsigned layerBits = 0;
    unsigned collideMask = 0;
    bool dynamic = false;
    bool trigger = false;
    bool empty = false;       // body without colliders: touches nothing
    uint32_t movedStep = 0;   // the last step in which it moved (zone pairs re-test after that)
    uint32_t placedStep = 0;  // a carried zone: the last step its bounds were set where it is
    uint32_t joined = 0;      // own object: which joining of the world it is in (its identity)
};

/// A zone hull's face planes (outward normal, offset), as a list and, for the quick
/// inside test, by blocks of four planes: their x, y, z and offsets (the last block
/// filled up with copies of the first plane).
struct ZonePlanes {
    std::vector<btVector4> planes;
    std::vector<btVector4> blocks;
    bool empty() const { return planes.empty(); }
    void clear() {
        planes.clear();
        blocks.clear();
    }
};

struct ColliderImpl {
    uint32_t serial = 0;
    uint32_t revision = 0;  // the collider's shape revision it was built from
    RigidBody* attached = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::unique_ptr<btCollisionObject> object;  // static or trigger collider
    Entry entry;
    int layer = 0;
    Vec3 offset{0.0f};  // shape centre in the object's frame, scaled
    float volume = 0.0f;
    Vec3 lastPos{0.0f};
    Quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    // The transform's change count when lastPos and lastRot were read from it, and
    // whether that reading is known to be current.
    uint32_t seenChanges = 0;
    bool seen = false;
    bool dirty = true;
    bool rejoin = false;  // kept while switched off; joins the world at the next flush
    // A zone's convex hull: its face planes in the shape's frame.
    ZonePlanes hullPlanes;
    // Which contact and zone callbacks no component of the collider's object (low
    // byte, bits of Component::ContactCallback) or of its body's object (high byte)
    // has: kept while no component is attached anywhere and the body is the same.
    uint16_t deaf = 0;
    uint64_t deafAttachCount = ~uint64_t(0);
    RigidBody* deafBody = nullptr;
    // A static mesh: the inverse of its object's placement for the wheel rays, kept while
    // nothing static moves (the generation it was worked out in).
    btTransform toLocal = btTransform::getIdentity();
    uint32_t toLocalGeneration = 0;
};

/// The face planes of a convex hull (outward normal, offset), or none when they
/// cannot be found exactly.
void hullFacePlanes(const btConvexHullShape& hull, ZonePlanes& out);

/// Whether two convex shapes of a zone pair meet (touching counts), each in its world
/// transform; `pa`, `pb`: a zone hull's face planes, or null. `witness`: what parted
/// them at the last test (an axis or a plane), tried first and updated when they part.
bool zoneShapesMeet(const btCollisionShape* a, const btTransform& ta, const ZonePlanes* pa,
                    const btCollisionShape* b, const btTransform& tb, const ZonePlanes* pb,
                    int& witness);
/// How far the points of a zone pair's moving shape `m` that decide its answer may move,
/// the other shape `s` standing still, before the exact test (zoneShapesMeet, `s` first
/// when `stillFirst`) can answer other than `meets` or, for a pair apart, part them by
/// other than `witness`; and how far those points lie from `m`'s origin. A budget of 0:
/// no such bound is known.
struct ZoneSlack {
    btScalar budget = 0;
    btScalar lever = 0;
};
ZoneSlack zoneAnswerSlack(const btCollisionShape* s, const btTransform& ts, const ZonePlanes* ps,
                          const btCollisionShape* m, const btTransform& tm, const ZonePlanes* pm,
                          bool stillFirst, bool meets, int witness);
/// A quick, partial form of zoneShapesMeet: true only where that test is certain to
/// answer true without changing the witness, and the shapes' bounds overlap (one deep
/// inside the other); false says nothing.
bool zoneShapesSurelyMeet(const btCollisionShape* a, const btTransform& ta, const ZonePlanes* pa,
                          const btCollisionShape* b, const btTransform& tb, const ZonePlanes* pb);

/// Whether the broadphase bounds of a pair's two objects lie apart, where that proves the
/// narrowphase's bounds test of a one-child compound against the other side fails: both
/// wrappers are the objects' own (no parent), no distance query, and each object either
/// active (its bounds redone this step) or static. False says nothing.
bool broadphaseBoundsApart(const btCollisionObjectWrapper* own,
                           const btCollisionObjectWrapper* other, btScalar distanceThreshold);
/// broadphaseBoundsApart for the objects' own wrappers and no distance query.
bool objectBoundsApart(const btCollisionObject* a, const btCollisionObject* b);
/// Whether a pair's algorithm is that of a body of one collider holding no child
/// algorithm: with the objects' bounds apart (objectBoundsApart) it does nothing.
bool idleSingleChild(const btCollisionAlgorithm* a);

/// The leaves of a static triangle mesh's tree that meet a box, kept for a body's wheel
/// rays: a ray inside the box tests them in tree order, as the tree's own walk would.
struct MeshPatch {
    struct Triangle {
        RayTriangle ray;  // the corners in the mesh's frame, scaled as the tree reports them
        unsigned short lo[3], hi[3];  // the leaf's quantized bounds
        int part = 0, index = 0;
    };
    const btCollisionObject* object = nullptr;
    uint32_t joined = 0;  // the object's joining of the world it was gathered in
    uint32_t used = 0;    // the step it last served
    unsigned short lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // the box, quantized by the tree
    bool overflow = false;  // too many leaves: rays walk the tree instead
    std::vector<Triangle> tris;
    // The box cut in slices along each axis (slice b of axis k starts at lo[k] plus
    // b << sliceShift[k]). Bit i of startsBy[k][b]: tris[i]'s bounds meet a slice up to
    // b; of endsFrom[k][b]: they meet one from b on.
    static constexpr unsigned kSlices = 8;
    std::array<std::array<uint64_t, kSlices>, 3> startsBy{}, endsFrom{};
    std::array<uint8_t, 3> sliceShift{};
};

/// Static objects near some rays: a box around them and what the broadphase holds in
/// it, valid while nothing static is added, removed or moved (the generation).
struct NearStatics {
    NearStatics() { objects.reserve(64); }  // room for a crowded spot up front
    std::vector<btCollisionObject*> objects;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    uint32_t generation = 0;
    /// Refills the list, padded, unless it already covers the box lo..hi in this generation.
    void cover(const btVector3& lo, const btVector3& hi, uint32_t generation,
               btBroadphaseInterface& broadphase);
};

struct BodyImpl {
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btRigidBody> rb;
    std::vector<Collider*> colliders;  // compound children, in order
    Entry entry;
    Vec3 com{0.0f};  // local centre of mass in use
    Vec3 lastPos{0.0f};
    Quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 prevVelocity{0.0f};
    int wheelCount = 0;
    NearStatics nearStatic;  // around the wheel rays
    // The bodies whose bounds meet this body's, padded: found once a step for its wheels.
    std::vector<RigidBody*> nearBodies;
    btVector3 nearBodiesMin{0, 0, 0}, nearBodiesMax{0, 0, 0};
    uint32_t nearBodiesStep = 0;
    // Ground patches of the static meshes under the wheels (made with the first wheel ray).
    std::vector<MeshPatch> patches;
    bool dirty = true;
    bool kinematicDirty = false;  // only the kinematic flag changed: switched in place
    bool inWorld = false;
    bool hasMovePos = false, hasMoveRot = false;
    Vec3 movePos{0.0f};
    Quat moveRot{1.0f, 0.0f, 0.0f, 0.0f};
};

class PhysicsWorld {
  public:
    /// The installed world, or null.
    static PhysicsWorld* get();
    /// Pose sync of everything moved by code, outside a step.
    void syncTransforms() {
        flush();
        syncBefore();
    }
    static void create();
    static void destroy();

    PhysicsWorld();
    ~PhysicsWorld();

    void addCollider(Collider& c);
    /// Takes the collider out of the world. `park`: it is only disabled, and a static
    /// collider or a zone carried by a body keeps its Bullet object, inert, for when
    /// it is enabled again.
    void removeCollider(Collider& c, bool park = false);
    void colliderChanged(Collider& c);
    void materialChanged(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    /// Mass, kinematic flag, gravity, centre of mass or sleeping changed.
    void bodyChanged(RigidBody& b);
    /// Only the kinematic flag changed (parking a car, putting it back in play).
    void kinematicChanged(RigidBody& b);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);

    /// Builds what changed since the last step (called before steps and queries).
    void flush();
    void step(float dt);
    void setUnloading(bool u) { mUnloading = u; }

    void filtersChanged();
    void refreshCollider(Collider& c);
    void forgetIgnoredPairs(const Collider& c);
    bool pairIgnored(const Collider* a, const Collider* b) const;
    std::vector<std::pair<const Collider*, const Collider*>>& ignoredPairs() { return mIgnored; }

    bool raycast(const Vec3& origin, const Vec3& dir, float maxDist, RaycastHit& hit, unsigned mask,
                 bool triggers, const RigidBody* exclude);
    /// raycast's answer; `fast` false: through Bullet's broadphase walk (the same hit).
    bool closestRay(const Vec3& origin, const Vec3& dir, float maxDist, RaycastHit& hit,
                    unsigned mask, bool triggers, const RigidBody* exclude, bool fast);
    /// The closest non-zone hit of a wheel's ray of body `b` (excluded itself): the same
    /// answer as raycast, from the body's cached static neighbours and the bodies;
    /// `first` (what the wheel stood on) is tested first. `patchHint`: the wheel's own,
    /// which of the body's ground patches to try first (kept up by the call).
    bool wheelRaycast(RigidBody& b, const Vec3& origin, const Vec3& dir, float maxDist,
                      RaycastHit& hit, unsigned mask, const btCollisionObject* first,
                      size_t& patchHint);
    /// Something static was added, removed or moved: cached neighbour lists are stale.
    void staticsChanged() { ++mStaticGeneration; }
    int raycastAll(const Vec3& origin, const Vec3& dir, float maxDist,
                   std::vector<RaycastHit>& hits, unsigned mask, bool triggers);
    int overlap(btConvexShape& shape, const Vec3& center, const Quat& rot,
                std::vector<Collider*>& out, unsigned mask, bool triggers);
    int overlapSphere(const Vec3& c, float r, std::vector<Collider*>& out, unsigned mask,
                      bool triggers);
    int overlapBox(const Vec3& c, const Vec3& he, const Quat& q, std::vector<Collider*>& out,
                   unsigned mask, bool triggers);

    void gravityChanged();
    int activePairCount() const { return static_cast<int>(mPairs.size()); }
    btDiscreteDynamicsWorld& bullet() { return *mWorld; }

    /// Collider hit in a Bullet object (child index for compounds).
    static Collider* colliderOf(const btCollisionObject* obj, int childIndex);
    /// Layer the collider had when last synced (-1 when not in the world).
    static int layerOf(const Collider* c);
    /// The inverse of a static collider's object placement, kept with the collider
    /// while nothing static moves (`generation`).
    static const btTransform& staticToLocal(const btCollisionObject* obj, uint32_t generation);
    static bool pairAllowed(const Entry& a, const Entry& b);
    /// Steps taken so far (counts from 1 at the first step).
    uint32_t stepIndex() const { return mStepIndex; }
    /// What a zone pair keeps in its broadphase pair: the step of its last test and,
    /// for pairs tested by overlap only, which child pairs meet (bit i * n1 + j). Two
    /// lone shapes use bits 0-7 of the mask for the answer (see zoneOverlapMask) and the
    /// bits above for the slot of its ZoneHold plus one (0: none).
    struct ZoneState {
        uint32_t step = 0;
        uint32_t mask = 0;
        bool overlapOnly = false;
    };
    static ZoneState zoneState(const btBroadphasePair& p) {
        const auto v = reinterpret_cast<uintptr_t>(p.m_internalInfo1);
        const auto hi = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
        return {static_cast<uint32_t>(v), hi & 0x7fffffffu, (hi >> 31) != 0};
    }
    static void setZoneState(btBroadphasePair& p, const ZoneState& s) {
        const uint64_t hi = (s.mask & 0x7fffffffu) | (s.overlapOnly ? 0x80000000u : 0u);
        p.m_internalInfo1 = reinterpret_cast<void*>(static_cast<uintptr_t>((hi << 32) | s.step));
    }
    /// Both sides convex (compounds of convex children, at most 31 child pairs).
    static bool zoneOverlapTestable(const btCollisionObject* o0, const btCollisionObject* o1);
    /// The child pairs of the two objects whose shapes meet (bit i * n1 + j). For two
    /// lone shapes only bit 0 says so, and bits 1-7 hold what parted them plus one (see
    /// zoneMeets), tried first at the next test: `previous` is the last answer.
    static uint32_t zoneOverlapMask(const btCollisionObject* o0, const btCollisionObject* o1,
                                    uint32_t previous = 0);
    /// The meeting child pairs in a zone state's mask, for n0 * n1 child pairs.
    static uint32_t zoneMeets(uint32_t mask, int pairs) { return pairs == 1 ? mask & 1u : mask; }
    /// Zone pairs run the narrow phase only after one of the two moved.
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                             const btDispatcherInfo& info);

    /// What a contact or zone event says of a pair.
    enum class EventKind { Enter, Stay, Exit, ExitRemoved };

  private:
    static constexpr uint32_t kZoneAnswerBits = 0xffu;
    static constexpr int kZoneHoldShift = 8;
    /// The last exact answer of a lone zone pair, kept while its moving side stays
    /// within the answer's slack (see zoneAnswerSlack) and its other side stands still.
    struct ZoneHold {
        btTransform pose;        // the moving object's pose at the test
        int uid0 = 0, uid1 = 0;  // the pair's proxies: a slot can outlive its pair
        uint32_t step = 0;       // the step of the test
        uint32_t used = 0;       // the step it last served
        btScalar budget = 0;     // how far the deciding points may move
        btScalar lever = 0;      // how far they lie from the moving object's origin
        bool second = false;     // the moving side is the pair's second object
        bool live = false;
    };
    /// A lone zone hull's face planes, or null.
    static const ZonePlanes* planesOf(const btCollisionObject* o);
    /// Whether a pair's held answer still stands (its state then stays as it is).
    bool zoneAnswerHolds(const btBroadphasePair& pair, const ZoneState& st, const Entry& e0,
                         const Entry& e1);
    /// The exact answer of a pair tested by overlap, held when it can be.
    uint32_t answerZonePair(const btBroadphasePair& pair, const ZoneState& st, const Entry& e0,
                            const Entry& e1);
    /// The pair's slot, when it holds one.
    ZoneHold* zoneHoldOf(const btBroadphasePair& pair, const ZoneState& st);
    void freeZoneHold(ZoneHold& h);
    uint32_t newZoneHold();

    /// A contact point as gathered: a ContactPoint without defaults, so that the
    /// places a pair leaves unused are not written.
    struct PairPoint {
        Vec3 point;
        Vec3 normal;
        float separation;
    };
    /// What touched in a contact pair (zone pairs keep none).
    struct Touch {
        Vec3 impulseOnA{0.0f};
        int count = 0;
        std::array<PairPoint, Collision::kMaxContacts> points;  // the first `count`; normals
                                                                // from b toward a
    };
    static constexpr uint32_t kNoTouch = ~uint32_t(0);
    struct PairData {
        PairData(uint64_t k, Collider* ca, Collider* cb, bool zone)
            : key(k), a(ca), b(cb), trigger(zone) {}
        uint64_t key;
        Collider* a;
        Collider* b;
        RigidBody* bodyA = nullptr;  // the bodies they move with (null: static)
        RigidBody* bodyB = nullptr;
        bool trigger;
        uint32_t touch = kNoTouch;  // a contact pair's, in its list's touches
        Vec3 velA{0.0f}, velB{0.0f};
    };
    struct ContactEvent {
        PairData pair;
        Touch touch;
    };
    /// An event as queued: who met whom, and for a contact event where its pair's
    /// record is kept (zone events need no more).
    struct Event {
        EventKind kind;
        bool trigger;
        uint32_t contact;  // index in mContactEvents
        Collider* a;
        Collider* b;
        RigidBody* bodyA;
        RigidBody* bodyB;
    };

    void rebuildCollider(Collider& c);
    void rejoinCollider(Collider& c);
    /// Puts a collider's own object into the world where its transform stands.
    void addAtItsTransform(Collider& c);
    void rebuildBody(RigidBody& b);
    void switchKinematic(RigidBody& b);
    /// Sets the body's flags, mass, velocities, activation and gravity for its kinematic flag.
    void applyMotionType(RigidBody& b);
    void updateBodyEntry(RigidBody& b);
    void updateColliderEntry(Collider& c);
    void refreshObject(btCollisionObject* obj);
    void removeOwnObject(ColliderImpl& ci);
    void reattachAll();
    void attachWheel(WheelCollider& w);
    RigidBody* resolveBody(const Collider& c) const;
    void syncBefore();
    void moveStaticBounds(btCollisionObject* o);
    bool placeFromTransform(ColliderImpl& ci, const Transform& t);
    /// Drops the object's pairs and finds them again under its current filter, from
    /// the broadphase's padded bounds, as its own pair search does.
    void repairPairs(btCollisionObject* o);
    bool unpark(Collider& c);
    void forgetParked(const Collider& c);
    void syncAfter(float dt);
    void stepWheel(WheelCollider& w, float dt);
    void gatherPairs();
    /// The pair of the two colliders among this step's pairs from index `first` on
    /// (added when new); null when the layers or an ignore keep them apart.
    PairData* scratchPair(const Entry& e0, const Entry& e1, Collider* c0, Collider* c1,
                          bool trigger, size_t first, bool& swap);
    /// Puts this step's pairs in key order and merges the rare duplicates (one collider
    /// pair over several manifolds).
    void sortScratch();
    void deliverEvents();
    /// `touches`: those of the pair's list.
    void queueEvent(EventKind kind, const PairData& d, const std::vector<Touch>& touches);
    void queueContactEvent(EventKind kind, const PairData& d, const std::vector<Touch>& touches);
    /// A contact event to one side's object and its body's object.
    void deliver(EventKind kind, const ContactEvent& e, bool sideA);
    /// The same for a zone event.
    void deliverZone(const Event& e, bool sideA);
    void dropPairsOf(const Collider& c);

    /// Bodies of one collider get an algorithm that keeps its child's in place.
    void installSingleChildAlgorithms();
    void reserveSolver();

    /// Bullet's solver with its body list reserved ahead (see reserveSolver).
    struct Solver : btSequentialImpulseConstraintSolver {
        // Contact rows for a crowded race up front: a new high of touching
        // pairs mid-race would grow these arrays.
        Solver() {
            m_tmpSolverContactConstraintPool.reserve(512);
            m_tmpSolverContactFrictionConstraintPool.reserve(1024);
            m_tmpSolverContactRollingFrictionConstraintPool.reserve(64);
            m_tmpSolverNonContactConstraintPool.reserve(64);
            m_orderTmpConstraintPool.reserve(512);
            m_orderFrictionConstraintPool.reserve(1024);
            m_orderNonContactConstraintPool.reserve(64);
            m_tmpConstraintSizesPool.reserve(64);
        }
        void reserveBodies(int n) { m_tmpSolverBodyPool.reserve(n); }
    };
    int mSolverCapacity = 0;

    std::unique_ptr<btDefaultCollisionConfiguration> mConfig;
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> mCompoundFuncs;
    std::unique_ptr<btCollisionDispatcher> mDispatcher;
    std::unique_ptr<btDbvtBroadphase> mBroadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> mSolver;
    std::unique_ptr<btDiscreteDynamicsWorld> mWorld;
    std::unique_ptr<btOverlapFilterCallback> mFilter;
    std::unique_ptr<btSphereShape> mQuerySphere;
    std::unique_ptr<btBoxShape> mQueryBox;
    btCollisionObject mQueryObject;

    std::vector<Collider*> mColliders;
    std::vector<RigidBody*> mBodies;
    std::vector<WheelCollider*> mWheels;
    // Wheels enabled since the last flush: found their body alone, unless everything is
    // attached again anyway.
    std::vector<WheelCollider*> mWheelsToAttach;
    // The colliders with an own object, in the colliders' order, with what syncBefore
    // reads of them each step; and among them the zones carried by bodies. Gathered
    // again after anything is added, removed, rebuilt or attached elsewhere.
    struct Watched {
        Collider* collider;
        ColliderImpl* impl;
        const Transform* transform;
        const SceneObject* object;
    };
    std::vector<Watched> mWatched;
    std::vector<Collider*> mCarried;
    bool mWatchedDirty = true;
    void gatherWatched();
    std::vector<std::pair<Collider*, ColliderImpl*>> mParked;  // disabled, kept whole
    std::vector<std::pair<const Collider*, const Collider*>> mIgnored;
    std::vector<PairData> mPairs, mScratch, mSorted;
    std::vector<Touch> mTouches, mScratchTouches;  // of mPairs, and of mScratch and mSorted
    KeyOrder mScratchOrder;
    std::vector<Event> mEvents;
    std::vector<ContactEvent> mContactEvents;  // what the queued contact events tell
    std::vector<RaycastHit>* mAllHits = nullptr;
    struct BodyBounds {
        btVector3 lo, hi;
        RigidBody* body;
    };
    NearStatics mNearRays;                // around the last rays cast through raycast
    std::vector<BodyBounds> mBodyBounds;  // the bodies' broadphase bounds at the wheels' rays
    uint32_t mBodyBoundsStep = 0;
    int mBodySpreadAxis = 0;  // the axis mBodyBounds spread along most
    unsigned mWheelMask = 0;  // what the wheels' rays meet, found in step mWheelMaskStep
    uint32_t mWheelMaskStep = 0;
    float mWheelGravity = 0.0f;  // gravity's strength, found with mWheelMask
    /// A wheel's frame as worked out from its parent's rotation and its own: a car's
    /// wheels, turning with its body alike, share it. Kept with the bits it came from.
    struct WheelFrame {
        Quat parent{0.0f, 0.0f, 0.0f, 0.0f}, local{0.0f, 0.0f, 0.0f, 0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 up{0.0f}, forward{0.0f};
        bool fromParent = false;
        // The wheel centre's offset by the rotation, and the forward axis steered by an
        // angle: the last ones worked out in this frame, with what they came from.
        Vec3 center{0.0f}, offset{0.0f};
        float steerAngle = 0.0f;
        Vec3 steered{0.0f};
        bool hasOffset = false, hasSteered = false;
    };
    WheelFrame mWheelFrame;
    btManifoldArray mManifoldScratch;  // kept: the near callback allocates nothing
    std::vector<ZoneHold> mZoneHolds;
    std::vector<uint32_t> mFreeHolds;  // slots plus one
    size_t mHoldSweepAt = 128;
    const std::array<unsigned, 32>* mLayerRows;  // the layer matrix, looked up once
    uint32_t mNextSerial = 1;
    uint32_t mStepIndex = 1;
    uint32_t mStaticGeneration = 1;
    bool mStructureDirty = false;
    bool mReattach = false;
    bool mDelivering = false;
    bool mUnloading = false;
};

/// Layer collision matrix: bit j of row i set when layers i and j collide.
std::array<unsigned, 32>& layerMatrix();
int wheelLayer();
Vec3& globalGravity();

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace eng::physics_detail
