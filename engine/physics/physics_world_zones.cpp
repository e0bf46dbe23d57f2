// The Bullet world: zone pairs tested by overlap only. A zone needs to know
// whether two shapes meet, never where or how deep, so convex zone pairs get no
// collision algorithm and no manifold: an exact box-box test or a GJK distance,
// the answer kept in the broadphase pair until either side moves.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "engine/physics/detail/physics_world.h"
#include "engine/physics/detail/physics_world_util.h"

namespace eng::physics_detail {

namespace {

int childCount(const btCollisionShape* s) {
    return s->isCompound() ? static_cast<const btCompoundShape*>(s)->getNumChildShapes() : 1;
}

const btCollisionShape* childShape(const btCollisionShape* s, int i, const btTransform& world,
                                   btTransform& out) {
    if (!s->isCompound()) {
        out = world;
        return s;
    }
    auto* c = static_cast<const btCompoundShape*>(s);
    out = world * c->getChildTransform(i);
    return c->getChildShape(i);
}

bool allConvex(const btCollisionShape* s) {
    for (int i = 0, n = childCount(s); i < n; ++i) {
        const btCollisionShape* c =
            s->isCompound() ? static_cast<const btCompoundShape*>(s)->getChildShape(i) : s;
        if (!c->isConvex()) return false;
    }
    return true;
}

// Separating axes of two boxes (full extents, margins inside): touching counts as meeting,
// as it does for Bullet's box-box contacts.
bool boxesMeet(const btBoxShape& a, const btTransform& ta, const btBoxShape& b,
               const btTransform& tb) {
    const btVector3 ea = a.getHalfExtentsWithMargin();
    const btVector3 eb = b.getHalfExtentsWithMargin();
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3 r = ra.transposeTimes(tb.getBasis());
    const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * ra;  // in a's frame
    btMatrix3x3 ar;
    constexpr btScalar kEps = btScalar(1e-6);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = btFabs(r[i][j]) + kEps;
    for (int i = 0; i < 3; ++i) {
        const btScalar rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        if (btFabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra2 = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        const btScalar tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (btFabs(tj) > ra2 + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar rA = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
            const btScalar rB = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            const btScalar d = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (btFabs(d) > rA + rB) return false;
        }
    }
    return true;
}

bool shapesMeet(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
                const btTransform& tb) {
    if (a->getShapeType() == BOX_SHAPE_PROXYTYPE && b->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return boxesMeet(*static_cast<const btBoxShape*>(a), ta, *static_cast<const btBoxShape*>(b),
                         tb);
    auto* ca = static_cast<const btConvexShape*>(a);
    auto* cb = static_cast<const btConvexShape*>(b);
    btGjkEpaSolver2::sResults res;
    // The distance of the shapes' cores; the margins round them as in Bullet's own tests.
    if (!btGjkEpaSolver2::Distance(ca, ta, cb, tb, tb.getOrigin() - ta.getOrigin(), res))
        return true;  // the cores overlap (or GJK gave up inside them)
    return res.distance <= ca->getMarginNonVirtual() + cb->getMarginNonVirtual();
}

}  // namespace

bool PhysicsWorld::zoneOverlapTestable(const btCollisionObject* o0, const btCollisionObject* o1) {
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    return childCount(s0) * childCount(s1) <= 31 && allConvex(s0) && allConvex(s1);
}

uint32_t PhysicsWorld::zoneOverlapMask(const btCollisionObject* o0, const btCollisionObject* o1) {
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    const int n0 = childCount(s0), n1 = childCount(s1);
    uint32_t mask = 0;
    btTransform t0, t1;
    for (int i = 0; i < n0; ++i) {
        const btCollisionShape* c0 = childShape(s0, i, o0->getWorldTransform(), t0);
        btVector3 lo0, hi0;
        c0->getAabb(t0, lo0, hi0);
        for (int j = 0; j < n1; ++j) {
            const btCollisionShape* c1 = childShape(s1, j, o1->getWorldTransform(), t1);
            btVector3 lo1, hi1;
            c1->getAabb(t1, lo1, hi1);
            if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) continue;
            if (shapesMeet(c0, t0, c1, t1)) mask |= 1u << (i * n1 + j);
        }
    }
    return mask;
}

}  // namespace eng::physics_detail
