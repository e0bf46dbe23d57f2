// The Bullet world: the collision algorithm of a body with one collider. Every
// body is a compound (it carries the colliders' offsets from the centre of
// mass); Bullet's compound algorithms size arrays and pair caches on the heap
// for each new pair, which a car meeting road-side objects makes every step.
// One child needs none of that: the child's own algorithm is kept in place.
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <LinearMath/btAabbUtil2.h>

#include <typeinfo>

#include "engine/physics/detail/physics_world.h"

namespace eng::physics_detail {

namespace {

bool singleChild(const btCollisionShape* s) {
    return s->isCompound() && static_cast<const btCompoundShape*>(s)->getNumChildShapes() == 1;
}

// One list for every algorithm: the refresh above never runs inside another.
btManifoldArray& scratchManifolds() {
    static btManifoldArray list = [] {
        btManifoldArray l;
        l.reserve(8);
        return l;
    }();
    return list;
}

class SingleChildAlgorithm final : public btActivatingCollisionAlgorithm {
  public:
    SingleChildAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                         const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                         bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), mSwapped(swapped) {}

    ~SingleChildAlgorithm() override { dropChild(); }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const btCollisionObjectWrapper* own = mSwapped ? w1 : w0;
        const btCollisionObjectWrapper* other = mSwapped ? w0 : w1;
        auto* compound = static_cast<const btCompoundShape*>(own->getCollisionShape());
        if (compound->getNumChildShapes() != 1) {
            dropChild();
            return;
        }
        // As Bullet's compound: the child's points are refreshed before new ones join.
        if (mChild) {
            btManifoldArray& manifolds = scratchManifolds();
            manifolds.resize(0);
            mChild->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i)
                if (manifolds[i]->getNumContacts()) {
                    out->setPersistentManifold(manifolds[i]);
                    out->refreshContactPoints();
                    out->setPersistentManifold(nullptr);
                }
            manifolds.resize(0);
        }
        if (broadphaseBoundsApart(own, other, out->m_closestPointDistanceThreshold)) {
            dropChild();
            return;
        }
        const btCollisionShape* child = compound->getChildShape(0);
        const btTransform childWorld = own->getWorldTransform() * compound->getChildTransform(0);
        // As Bullet's compound does: the child meets the other side only within bounds.
        btVector3 lo0, hi0, lo1, hi1;
        child->getAabb(childWorld, lo0, hi0);
        const btVector3 extend(out->m_closestPointDistanceThreshold,
                               out->m_closestPointDistanceThreshold,
                               out->m_closestPointDistanceThreshold);
        lo0 -= extend;
        hi0 += extend;
        other->getCollisionShape()->getAabb(other->getWorldTransform(), lo1, hi1);
        if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) {
            dropChild();
            return;
        }
        btCollisionObjectWrapper childWrap(own, child, own->getCollisionObject(), childWorld, -1,
                                           0);
        // As Bullet's compound: contact-point algorithms unless a query asks for a distance.
        if (!mChild)
            mChild = m_dispatcher->findAlgorithm(&childWrap, other, nullptr,
                                                 out->m_closestPointDistanceThreshold > 0
                                                     ? BT_CLOSEST_POINT_ALGORITHMS
                                                     : BT_CONTACT_POINT_ALGORITHMS);
        if (!mChild) return;
        const btCollisionObjectWrapper* saved;
        const bool first = out->getBody0Internal() == own->getCollisionObject();
        if (first) {
            saved = out->getBody0Wrap();
            out->setBody0Wrap(&childWrap);
            out->setShapeIdentifiersA(-1, 0);
        } else {
            saved = out->getBody1Wrap();
            out->setBody1Wrap(&childWrap);
            out->setShapeIdentifiersB(-1, 0);
        }
        mChild->processCollision(&childWrap, other, info, out);
        if (first)
            out->setBody0Wrap(saved);
        else
            out->setBody1Wrap(saved);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return btScalar(1);  // discrete steps only
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (mChild) mChild->getAllContactManifolds(manifolds);
    }

    bool hasChild() const { return mChild != nullptr; }

  private:
    void dropChild() {
        if (!mChild) return;
        mChild->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(mChild);
        mChild = nullptr;
    }

    btCollisionAlgorithm* mChild = nullptr;
    bool mSwapped;
};

// Picks the single-child algorithm, or Bullet's own for compounds of several.
struct SingleChildCreate : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;
    bool compoundFirst = true;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        const btCollisionObjectWrapper* own = compoundFirst ? w0 : w1;
        if (!singleChild(own->getCollisionShape()))
            return fallback->CreateCollisionAlgorithm(ci, w0, w1);
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SingleChildAlgorithm));
        return new (mem) SingleChildAlgorithm(ci, w0, w1, !compoundFirst);
    }
};

}  // namespace

// The bounds test of SingleChildAlgorithm fails whenever the two objects' broadphase
// bounds lie apart, and these cost nothing to compare. Each of those bounds holds its
// own test's box grown by the contact breaking threshold (a compound's box holds its
// child's), far more than the two ways of forming them can round apart, so apart here
// means apart there. The bounds are current: an active object's are redone before the
// narrowphase, a static one's whenever it is placed.
bool broadphaseBoundsApart(const btCollisionObjectWrapper* own,
                           const btCollisionObjectWrapper* other, btScalar distanceThreshold) {
    if (distanceThreshold != 0 || own->m_parent || other->m_parent) return false;
    const btCollisionObject* a = own->getCollisionObject();
    const btCollisionObject* b = other->getCollisionObject();
    if (own->getCollisionShape() != a->getCollisionShape() ||
        other->getCollisionShape() != b->getCollisionShape() ||
        &own->getWorldTransform() != &a->getWorldTransform() ||
        &other->getWorldTransform() != &b->getWorldTransform())
        return false;
    return objectBoundsApart(a, b);
}

bool objectBoundsApart(const btCollisionObject* a, const btCollisionObject* b) {
    if (!(a->isActive() || a->isStaticObject()) || !(b->isActive() || b->isStaticObject()))
        return false;
    const btBroadphaseProxy* pa = a->getBroadphaseHandle();
    const btBroadphaseProxy* pb = b->getBroadphaseHandle();
    return pa && pb &&
           !TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax);
}

bool idleSingleChild(const btCollisionAlgorithm* a) {
    return typeid(*a) == typeid(SingleChildAlgorithm) &&
           !static_cast<const SingleChildAlgorithm*>(a)->hasChild();
}

void PhysicsWorld::installSingleChildAlgorithms() {
    for (int q = 0; q < 2; ++q)
        for (int t = 0; t < MAX_BROADPHASE_COLLISION_TYPES; ++t)
            for (int side = 0; side < 2; ++side) {
                if (side == 1 && t == COMPOUND_SHAPE_PROXYTYPE) continue;  // done by side 0
                const int t0 = side == 0 ? int(COMPOUND_SHAPE_PROXYTYPE) : t;
                const int t1 = side == 0 ? t : int(COMPOUND_SHAPE_PROXYTYPE);
                auto f = std::make_unique<SingleChildCreate>();
                f->compoundFirst = side == 0;
                f->fallback = q == 0 ? mConfig->getCollisionAlgorithmCreateFunc(t0, t1)
                                     : mConfig->getClosestPointsAlgorithmCreateFunc(t0, t1);
                if (!f->fallback) continue;
                if (q == 0)
                    mDispatcher->registerCollisionCreateFunc(t0, t1, f.get());
                else
                    mDispatcher->registerClosestPointsCreateFunc(t0, t1, f.get());
                mCompoundFuncs.push_back(std::move(f));
            }
}

}  // namespace eng::physics_detail
