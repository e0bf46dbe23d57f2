// The Bullet world: set-up, pair filtering and the step. Bodies and colliders,
// contact events, queries and wheels live in the physics_world_*.cpp beside it.
#include "engine/physics/detail/physics_world.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/detail/bullet_pool.h"
#include "engine/physics/detail/physics_world_util.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/wheel_collider.h"

namespace eng::physics_detail {

namespace {

std::unique_ptr<PhysicsWorld>& instance() {
    static std::unique_ptr<PhysicsWorld> w;
    return w;
}
// The installed world as a plain pointer: the near callback and the pair filter ask for
// it for every pair.
PhysicsWorld* gCurrent = nullptr;

struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = entryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        auto* b = entryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        return PhysicsWorld::pairAllowed(*a, *b);
    }
};

// Bullet sets the bounds of every awake object at the start of a step. A zone carried
// by a body had them set where it stands when the body's last step (or code) moved
// it, and it is awake only to keep its bounds among the broadphase's moving ones:
// the second, identical update is skipped. Zones that stood still are updated as
// Bullet would, so they stay in that set.
//
// The per-step loops over every object walk only the ones that can be awake: rigid
// bodies and carried zones, kept in the world's order. Static geometry and static
// zones sleep from the moment they are made (only a forced activation wakes them,
// and the near callback undoes its own), so Bullet's loops pass over them anyway.
struct DynamicsWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    const uint32_t* step = nullptr;

    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        changed();
    }
    void removeCollisionObject(btCollisionObject* o) override {
        btDiscreteDynamicsWorld::removeCollisionObject(o);
        changed();
    }
    void addRigidBody(btRigidBody* b) override {
        btDiscreteDynamicsWorld::addRigidBody(b);
        changed();
    }
    void addRigidBody(btRigidBody* b, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(b, group, mask);
        changed();
    }
    void removeRigidBody(btRigidBody* b) override {
        btDiscreteDynamicsWorld::removeRigidBody(b);
        changed();
    }

    void updateAabbs() override {
        if (m_forceUpdateAllAabbs) {
            for (int i = 0; i < m_collisionObjects.size(); ++i) update(m_collisionObjects[i]);
            return;
        }
        for (btCollisionObject* o : movers())
            if (o->isActive()) update(o);
    }

    // Velocities of the kinematic bodies from their moves, as Bullet's own pass does.
    void saveKinematicState(btScalar dt) override {
        for (btCollisionObject* o : movers()) {
            btRigidBody* b = btRigidBody::upcast(o);
            if (b && b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject())
                b->saveKinematicState(dt);
        }
    }

    // Bodies are made without damping (drag is applied after the step), and damping
    // by zero scales by exactly one: only the prediction is left of Bullet's pass.
    void predictUnconstraintMotion(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->isStaticOrKinematicObject()) continue;
            if (b->getLinearDamping() != 0.0f || b->getAngularDamping() != 0.0f)
                b->applyDamping(dt);
            b->predictIntegratedTransform(dt, b->getInterpolationWorldTransform());
        }
    }

    // Without a motion threshold on any body nothing is swept: Bullet's pass would
    // predict each body's pose only to throw it away.
    void createPredictiveContacts(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0.0f) {
                btDiscreteDynamicsWorld::createPredictiveContacts(dt);
                return;
            }
        }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            m_nonStaticRigidBodies[i]->setHitFraction(1.0f);
    }

    // Bodies carry no motion state (their transforms are written back after the step),
    // so Bullet's pass has nothing to hand over unless one is given.
    void synchronizeMotionStates() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->getMotionState()) {
                btDiscreteDynamicsWorld::synchronizeMotionStates();
                return;
            }
        }
    }

    // Islands as Bullet finds them. Its passes set every object's island tag, solver
    // index and hit fraction, and leave the static ones at -1, -2 and 1 each time; once
    // a full pass has done that (the first step after objects came or went), only the
    // bodies and carried zones are visited, in the same order with the same indices.
    void calculateSimulationIslands() override {
        if (mIslandsFull || m_predictiveManifolds.size() != 0 || m_constraints.size() != 0) {
            mIslandsFull = false;
            btDiscreteDynamicsWorld::calculateSimulationIslands();
            return;
        }
        btSimulationIslandManager& islands = *getSimulationIslandManager();
        const std::vector<btCollisionObject*>& objects = movers();
        int index = 0;
        for (btCollisionObject* o : objects) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1.0f);
        }
        islands.initUnionFind(index);
        islands.findUnions(getDispatcher(), this);
        btUnionFind& uf = islands.getUnionFind();
        index = 0;
        for (btCollisionObject* o : objects) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(uf.find(index));
                uf.getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

    void reserveMovers(size_t n) { mMovers.reserve(n); }

  private:
    void changed() {
        mMoversDirty = true;
        mIslandsFull = true;
    }
    void update(btCollisionObject* o) {
        const Entry* e = entryOf(o);
        if (e && e->placedStep != 0 && e->placedStep + 1 >= *step) return;
        updateSingleAabb(o);
    }
    // Rigid bodies and carried zones (kinematic objects), in the world's order.
    const std::vector<btCollisionObject*>& movers() {
        if (mMoversDirty) {
            mMoversDirty = false;
            mMovers.clear();
            for (int i = 0; i < m_collisionObjects.size(); ++i) {
                btCollisionObject* o = m_collisionObjects[i];
                if (btRigidBody::upcast(o) || !o->isStaticObject()) mMovers.push_back(o);
            }
        }
        return mMovers;
    }
    std::vector<btCollisionObject*> mMovers;
    bool mMoversDirty = true;
    bool mIslandsFull = true;
};

float materialFriction(const Collider* c) { return c ? c->friction() : 0.6f; }
float materialBounce(const Collider* c) { return c ? c->bounciness() : 0.0f; }

// Two touching colliders use the average of their materials.
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
    const Collider* c0 = PhysicsWorld::colliderOf(w0->getCollisionObject(), index0);
    const Collider* c1 = PhysicsWorld::colliderOf(w1->getCollisionObject(), index1);
    cp.m_combinedFriction = 0.5f * (materialFriction(c0) + materialFriction(c1));
    cp.m_combinedRestitution = 0.5f * (materialBounce(c0) + materialBounce(c1));
    return true;
}

}  // namespace

std::array<unsigned, 32>& layerMatrix() {
    static std::array<unsigned, 32> m = [] {
        std::array<unsigned, 32> a;
        a.fill(0xffffffffu);
        return a;
    }();
    return m;
}

int wheelLayer() {
    int l = Layers::nameToLayer("wheelCollider");
    return l >= 0 ? l : Layers::add("wheelCollider");
}

Vec3& globalGravity() {
    static Vec3 g{0.0f, -9.81f, 0.0f};
    return g;
}

PhysicsWorld* PhysicsWorld::get() { return gCurrent; }
void PhysicsWorld::create() {
    if (!instance()) instance() = std::make_unique<PhysicsWorld>();
    gCurrent = instance().get();
}
void PhysicsWorld::destroy() { instance().reset(); }

PhysicsWorld::PhysicsWorld() : mLayerRows(&layerMatrix()) {
    installBulletPool();
    // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms
    // (~4.4 MB, all touched when the free lists are linked). A race keeps a few
    // hundred pairs; past the pool the dispatcher takes from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    mConfig = std::make_unique<btDefaultCollisionConfiguration>(pools);
    mDispatcher = std::make_unique<btCollisionDispatcher>(mConfig.get());
    installSingleChildAlgorithms();
    mBroadphase = std::make_unique<btDbvtBroadphase>();
    // Padded bounds stretched along the motion: a car at speed leaves its bounds (and
    // searches both trees for new pairs) every few steps instead of every step.
    mBroadphase->m_prediction = 0.5f;
    mSolver = std::make_unique<Solver>();
    auto world = std::make_unique<DynamicsWorld>(mDispatcher.get(), mBroadphase.get(),
                                                 mSolver.get(), mConfig.get());
    world->step = &mStepIndex;
    world->reserveMovers(256);
    mWorld = std::move(world);
    mWorld->setGravity(toBt(globalGravity()));
    // Static geometry moves only when the game moves it; we update those AABBs ourselves.
    mWorld->setForceUpdateAllAabbs(false);
    mFilter = std::make_unique<Filter>();
    mWorld->getPairCache()->setOverlapFilterCallback(mFilter.get());
    mDispatcher->setNearCallback(&PhysicsWorld::nearCallback);
    gContactAddedCallback = combineMaterials;
    mQuerySphere = std::make_unique<btSphereShape>(1.0f);
    mQueryBox = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
    mPairs.reserve(256);
    mScratch.reserve(256);
    mTouches.reserve(64);
    mScratchTouches.reserve(64);
    mSorted.reserve(256);
    mScratchOrder.reserve(256);
    mEvents.reserve(256);
    mContactEvents.reserve(64);
    mManifoldScratch.reserve(8);
    mZoneHolds.reserve(256);
    mFreeHolds.reserve(256);
    mBodyBounds.reserve(64);
    mParked.reserve(512);  // road blocks put aside keep their colliders here
    mWatched.reserve(1024);
    mCarried.reserve(64);
}

PhysicsWorld::~PhysicsWorld() {
    if (gCurrent == this) gCurrent = nullptr;
    // Components outlive the world in tests and at exit: leave them detached.
    for (Collider* c : mColliders) {
        if (!c->mImpl) continue;
        removeOwnObject(*c->mImpl);
        delete c->mImpl;
        c->mImpl = nullptr;
    }
    for (RigidBody* b : mBodies) {
        if (!b->mImpl) continue;
        if (b->mImpl->inWorld) mWorld->removeRigidBody(b->mImpl->rb.get());
        delete b->mImpl;
        b->mImpl = nullptr;
    }
    for (auto& [c, ci] : mParked) {
        removeOwnObject(*ci);
        delete ci;
    }
    mParked.clear();
    for (WheelCollider* w : mWheels) {
        w->mRegistered = false;
        w->mBody = nullptr;
    }
    if (gContactAddedCallback == combineMaterials) gContactAddedCallback = nullptr;
}

// ---------------------------------------------------------------- filtering

bool PhysicsWorld::pairAllowed(const Entry& a, const Entry& b) {
    if (a.empty || b.empty) return false;
    if (a.owner && a.owner == b.owner) return false;
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    if (!(a.layerBits & b.collideMask) || !(b.layerBits & a.collideMask)) return false;
    PhysicsWorld* w = get();
    if (w && !w->mIgnored.empty()) {
        // Ignored only when every collider pair of the two objects is ignored.
        auto list = [](const Entry& e, const Collider* const*& first, size_t& n) {
            if (e.collider) {
                first = &e.collider;
                n = 1;
            } else {
                auto& v = e.body->mImpl->colliders;
                first = v.data();
                n = v.size();
            }
        };
        const Collider* const* fa;
        const Collider* const* fb;
        size_t na, nb;
        list(a, fa, na);
        list(b, fb, nb);
        for (size_t i = 0; i < na; ++i)
            for (size_t j = 0; j < nb; ++j)
                if (!w->pairIgnored(fa[i], fb[j])) return true;
        return false;
    }
    return true;
}

// A zone pair whose two sides stood still since its last test keeps its
// manifold as it is: static zones over static geometry (road-block zones, the
// start area) cost nothing after their first step. The pair's spare word holds
// the step of that last test (0: never tested).
void PhysicsWorld::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                                const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    Entry* e0 = entryOf(o0);
    Entry* e1 = entryOf(o1);
    PhysicsWorld* w = get();
    if (!e0 || !e1 || !w || !(e0->trigger || e1->trigger)) {
        // A pair the broadphase keeps a while after the bounds parted (a car past a
        // block's road): Bullet's callback would only find that out again.
        if (pair.m_algorithm && objectBoundsApart(o0, o1) && idleSingleChild(pair.m_algorithm))
            return;
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        return;
    }
    const ZoneState st = zoneState(pair);
    const bool tested = pair.m_algorithm || st.overlapOnly;
    if (tested && st.step != 0 && e0->movedStep < st.step && e1->movedStep < st.step) return;
    // Bounds apart (a zone moved away by code, a pair the broadphase has yet to drop):
    // nothing touches, and a persistent point must not survive a jump along its normal.
    const btBroadphaseProxy* p0 = pair.m_pProxy0;
    const btBroadphaseProxy* p1 = pair.m_pProxy1;
    const bool apart =
        !TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax);
    // A held answer keeps the state of the test it came from (only pairs tested by
    // overlap hold one).
    if (!apart && !pair.m_algorithm && w->zoneAnswerHolds(pair, st, *e0, *e1)) return;
    if (!pair.m_algorithm && zoneOverlapTestable(o0, o1)) {
        if (apart) {
            if (ZoneHold* h = w->zoneHoldOf(pair, st)) w->freeZoneHold(*h);
            setZoneState(pair, {w->mStepIndex, 0u, true});
            return;
        }
        setZoneState(pair, {w->mStepIndex, w->answerZonePair(pair, st, *e0, *e1), true});
        return;
    }
    if (apart) {
        if (pair.m_algorithm) {
            w->mManifoldScratch.resize(0);
            pair.m_algorithm->getAllContactManifolds(w->mManifoldScratch);
            for (int i = 0; i < w->mManifoldScratch.size(); ++i)
                w->mManifoldScratch[i]->clearManifold();
        }
        setZoneState(pair, {w->mStepIndex, 0u, false});
        return;
    }
    // Bullet's own near callback skips pairs of two sleeping objects; static zones
    // sleep, so zone pairs are dispatched here (after the test above) without that check.
    if (!o0->checkCollideWith(o1) || !o1->checkCollideWith(o0)) return;
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1,
                                -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1,
                                -1);
    // Some of Bullet's algorithms make their manifold only for a pair with an awake
    // side: a pair of two sleeping objects is awake for that moment.
    btCollisionObject* woken = nullptr;
    int sleepState = 0;
    if (!o0->isActive() && !o1->isActive()) {
        woken = e0->trigger ? o0 : o1;
        sleepState = woken->getActivationState();
        woken->forceActivationState(ACTIVE_TAG);
    }
    if (!pair.m_algorithm)
        pair.m_algorithm = d.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (pair.m_algorithm) {
        btManifoldResult result(&w0, &w1);
        pair.m_algorithm->processCollision(&w0, &w1, info, &result);
    }
    if (woken) woken->forceActivationState(sleepState);
    if (!pair.m_algorithm) return;
    setZoneState(pair, {w->mStepIndex, 0u, false});
}

bool PhysicsWorld::pairIgnored(const Collider* a, const Collider* b) const {
    if (a > b) std::swap(a, b);
    for (auto& p : mIgnored)
        if (p.first == a && p.second == b) return true;
    return false;
}

void PhysicsWorld::forgetIgnoredPairs(const Collider& c) {
    std::erase_if(mIgnored, [&](auto& p) { return p.first == &c || p.second == &c; });
}

int PhysicsWorld::layerOf(const Collider* c) { return c && c->mImpl ? c->mImpl->layer : -1; }

Collider* PhysicsWorld::colliderOf(const btCollisionObject* obj, int childIndex) {
    Entry* e = entryOf(obj);
    if (!e) return nullptr;
    if (e->collider) return e->collider;
    if (!e->body || !e->body->mImpl) return nullptr;
    auto& v = e->body->mImpl->colliders;
    if (childIndex < 0 || childIndex >= static_cast<int>(v.size()))
        return v.empty() ? nullptr : v.front();
    return v[childIndex];
}

void PhysicsWorld::refreshObject(btCollisionObject* obj) {
    if (obj && obj->getBroadphaseHandle()) mWorld->refreshBroadphaseProxy(obj);
}

void PhysicsWorld::filtersChanged() {
    flush();
    for (Collider* c : mColliders) {
        updateColliderEntry(*c);
        if (c->mImpl->object) refreshObject(c->mImpl->object.get());
    }
    for (RigidBody* b : mBodies) {
        updateBodyEntry(*b);
        if (b->mImpl->inWorld) refreshObject(b->mImpl->rb.get());
    }
}

void PhysicsWorld::refreshCollider(Collider& c) {
    if (!c.mImpl) return;
    if (c.mImpl->object) refreshObject(c.mImpl->object.get());
    if (RigidBody* b = c.mImpl->attached; b && b->mImpl && b->mImpl->inWorld && !c.isTrigger())
        refreshObject(b->mImpl->rb.get());
}

void PhysicsWorld::updateColliderEntry(Collider& c) {
    ColliderImpl& ci = *c.mImpl;
    ci.layer = c.sceneObject().layer();
    ci.entry.collider = &c;
    ci.entry.owner = ci.attached;
    ci.entry.layerBits = bit(ci.layer);
    ci.entry.collideMask = (ci.layer >= 0 && ci.layer < 32) ? layerMatrix()[ci.layer] : 0u;
    ci.entry.trigger = c.isTrigger();
    ci.entry.dynamic = false;
}

void PhysicsWorld::updateBodyEntry(RigidBody& b) {
    BodyImpl& bi = *b.mImpl;
    bi.entry.body = &b;
    bi.entry.owner = &b;
    bi.entry.dynamic = !b.isKinematic();
    bi.entry.layerBits = 0;
    bi.entry.collideMask = 0;
    for (Collider* c : bi.colliders) {
        int l = c->sceneObject().layer();
        c->mImpl->layer = l;
        bi.entry.layerBits |= bit(l);
        bi.entry.collideMask |= (l >= 0 && l < 32) ? layerMatrix()[l] : 0u;
    }
    bi.entry.empty = bi.colliders.empty();
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::syncBefore() {
    for (RigidBody* b : mBodies) {
        BodyImpl& bi = *b->mImpl;
        btRigidBody* rb = bi.rb.get();
        Transform& t = b->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        bool moved = p != bi.lastPos || !sameQuat(q, bi.lastRot);
        const bool sweep = b->isKinematic() && (bi.hasMovePos || bi.hasMoveRot);
        if (moved || sweep) bi.entry.movedStep = mStepIndex;
        if (sweep) {
            // Swept move: Bullet derives the velocity that pushes dynamic bodies.
            Vec3 tp = bi.hasMovePos ? bi.movePos : p;
            Quat tq = bi.hasMoveRot ? bi.moveRot : q;
            if (moved) {
                rb->setInterpolationWorldTransform(poseOf(p + q * bi.com, q));
            }
            rb->setWorldTransform(poseOf(tp + tq * bi.com, tq));
        } else if (moved) {
            btTransform tr = poseOf(p + q * bi.com, q);
            rb->setCenterOfMassTransform(tr);
            rb->activate(true);
            if (!b->isKinematic()) mWorld->updateSingleAabb(rb);
            bi.lastPos = p;
            bi.lastRot = q;
        }
        bi.prevVelocity = toVec(rb->getLinearVelocity());
        bool layersChanged = false;
        for (Collider* c : bi.colliders)
            if (c->sceneObject().layer() != c->mImpl->layer) layersChanged = true;
        if (layersChanged) {
            updateBodyEntry(*b);
            refreshObject(rb);
        }
    }
    if (mWatchedDirty) gatherWatched();
    for (const Watched& w : mWatched) {
        ColliderImpl& ci = *w.impl;
        const Transform& t = *w.transform;
        // Most colliders (the road's) stand where they stood: their transform says so
        // without being read.
        if ((!ci.seen || t.changes() != ci.seenChanges) && placeFromTransform(ci, t)) {
            ci.object->setInterpolationWorldTransform(ci.object->getWorldTransform());
            if (ci.attached) {
                mWorld->updateSingleAabb(ci.object.get());
                ci.entry.placedStep = mStepIndex;
            } else {
                moveStaticBounds(ci.object.get());
                // Wheel rays never see zones: a zone walked along by code every step
                // (a pedestrian's) leaves their cached neighbours as they are.
                if (!ci.entry.trigger) staticsChanged();
            }
        }
        if (w.object->layer() != ci.layer) {
            updateColliderEntry(*w.collider);
            refreshObject(ci.object.get());
        }
    }
}

void PhysicsWorld::gatherWatched() {
    mWatchedDirty = false;
    mWatched.clear();
    mCarried.clear();
    for (Collider* c : mColliders) {
        ColliderImpl* ci = c->mImpl;
        if (!ci->object) continue;
        mWatched.push_back({c, ci, &c->transform(), &c->sceneObject()});
        if (ci->attached) mCarried.push_back(c);
    }
}

// A static object moved by code. Resting in the broadphase's set of still objects,
// it is moved within that set (the set's own tree update reuses its nodes) and its
// new pairs are looked up as the broadphase does for a move; leaving the set and
// settling back would allocate tree nodes each time.
void PhysicsWorld::moveStaticBounds(btCollisionObject* o) {
    auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    if (!proxy || proxy->stage != btDbvtBroadphase::STAGECOUNT) {
        mWorld->updateSingleAabb(o);
        return;
    }
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold,
                        gContactBreakingThreshold);
    lo -= pad;
    hi += pad;
    btDbvtVolume v = btDbvtVolume::FromMM(lo, hi);
    mBroadphase->m_sets[1].update(proxy->leaf, v);
    proxy->m_aabbMin = lo;
    proxy->m_aabbMax = hi;
    struct Pairs : btDbvt::ICollide {
        btDbvtBroadphase* bp;
        btDbvtProxy* self;
        void Process(const btDbvtNode* n) override {
            auto* other = static_cast<btDbvtProxy*>(n->data);
            if (other == self) return;
            bp->m_paircache->addOverlappingPair(self, other);
            ++bp->m_newpairs;
        }
    } pairs;
    pairs.bp = mBroadphase.get();
    pairs.self = proxy;
    mBroadphase->m_sets[0].collideTV(mBroadphase->m_sets[0].m_root, v, pairs);
    mBroadphase->m_sets[1].collideTV(mBroadphase->m_sets[1].m_root, v, pairs);
    mBroadphase->m_needcleanup = true;  // pairs it left are dropped by the broadphase
}

void PhysicsWorld::syncAfter(float dt) {
    for (RigidBody* b : mBodies) {
        BodyImpl& bi = *b->mImpl;
        btRigidBody* rb = bi.rb.get();
        bool kinematicMove = b->isKinematic() && (bi.hasMovePos || bi.hasMoveRot);
        bi.hasMovePos = bi.hasMoveRot = false;
        if (b->isKinematic() && !kinematicMove) continue;
        const btTransform& tr = rb->getCenterOfMassTransform();
        Quat q = toQuat(tr.getRotation());
        Vec3 p = toVec(tr.getOrigin()) - q * bi.com;
        Transform& t = b->transform();
        if (p != bi.lastPos || !sameQuat(q, bi.lastRot)) bi.entry.movedStep = mStepIndex;
        t.setPositionAndRotation(p, q);
        bi.lastPos = t.position();
        bi.lastRot = t.rotation();
        if (!b->isKinematic() && rb->isActive()) {
            float ld = 1.0f / (1.0f + b->drag() * dt);
            float ad = 1.0f / (1.0f + b->angularDrag() * dt);
            if (ld != 1.0f) rb->setLinearVelocity(rb->getLinearVelocity() * ld);
            if (ad != 1.0f) rb->setAngularVelocity(rb->getAngularVelocity() * ad);
        }
    }
    // Zones carried by bodies follow them now rather than one step late.
    for (Collider* c : mCarried) {
        ColliderImpl& ci = *c->mImpl;
        Transform& t = c->transform();
        if (ci.seen && t.changes() == ci.seenChanges) continue;  // a parked car's
        if (placeFromTransform(ci, t)) {
            mWorld->updateSingleAabb(ci.object.get());
            ci.entry.placedStep = mStepIndex;
        }
    }
}

// Puts a collider's object where its transform says, when that differs from where
// it was last put; true when it moved.
bool PhysicsWorld::placeFromTransform(ColliderImpl& ci, const Transform& t) {
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    ci.seenChanges = t.changes();
    ci.seen = true;
    if (p == ci.lastPos && sameQuat(q, ci.lastRot)) return false;
    ci.lastPos = p;
    ci.lastRot = q;
    ci.entry.movedStep = mStepIndex;
    ci.object->setWorldTransform(poseOf(p + q * ci.offset, q));
    return true;
}

// In key order (see KeyOrder): most steps find the same pairs in the same order.
void PhysicsWorld::sortScratch() {
    if (mScratchOrder.sort(mScratch.size(), [&](size_t k) { return mScratch[k].key; })) return;
    mSorted.clear();
    for (const KeyOrder::Entry& s : mScratchOrder.sorted()) {
        const PairData& r = mScratch[s.index];
        if (!mSorted.empty() && mSorted.back().key == s.key) {
            PairData& d = mSorted.back();
            if (d.touch != kNoTouch && r.touch != kNoTouch) {
                Touch& t = mScratchTouches[d.touch];
                const Touch& u = mScratchTouches[r.touch];
                t.impulseOnA += u.impulseOnA;
                for (int k = 0; k < u.count && t.count < Collision::kMaxContacts; ++k)
                    t.points[size_t(t.count++)] = u.points[size_t(k)];
            }
            continue;
        }
        mSorted.push_back(r);
    }
    std::swap(mScratch, mSorted);
}

// Bullet sizes the island finder and the solver's body list to the exact count
// each time it grows: with a few more objects or bodies in play that is an
// allocation on many steps. Grown here by doubling instead.
void PhysicsWorld::reserveSolver() {
    const int objects = mWorld->getNumCollisionObjects();
    if (objects <= mSolverCapacity) return;
    mSolverCapacity = std::max(2 * objects, 256);
    btUnionFind& uf = mWorld->getSimulationIslandManager()->getUnionFind();
    uf.allocate(mSolverCapacity);
    uf.reset(0);
    static_cast<Solver*>(mSolver.get())->reserveBodies(mSolverCapacity + 1);
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    ++mStepIndex;
    flush();
    syncBefore();
    for (WheelCollider* w : mWheels) stepWheel(*w, dt);
    reserveSolver();
    mWorld->stepSimulation(dt, 0, dt);
    syncAfter(dt);
    gatherPairs();
    deliverEvents();
}

}  // namespace eng::physics_detail
