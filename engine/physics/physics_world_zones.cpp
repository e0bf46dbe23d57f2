// The Bullet world: zone pairs tested by overlap only. A zone needs to know
// whether two shapes meet, never where or how deep, so convex zone pairs get no
// collision algorithm and no manifold: an exact box-box test or a GJK distance,
// the answer kept in the broadphase pair until either side moves.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/physics/collider.h"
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
// as it does for Bullet's box-box contacts. `witness`: the axis that parted them last
// time, tried first (a pair apart mostly stays apart on the same axis).
bool boxesMeet(const btBoxShape& a, const btTransform& ta, const btBoxShape& b,
               const btTransform& tb, int& witness) {
    const btVector3 ea = a.getHalfExtentsWithMargin();
    const btVector3 eb = b.getHalfExtentsWithMargin();
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3 r = ra.transposeTimes(tb.getBasis());
    const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * ra;  // in a's frame
    btMatrix3x3 ar;
    constexpr btScalar kEps = btScalar(1e-6);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = btFabs(r[i][j]) + kEps;
    // Axis k: a's three, b's three, then the nine cross products.
    auto parts = [&](int k) __attribute__((always_inline)) {
        if (k < 3) {
            const btScalar rb = eb[0] * ar[k][0] + eb[1] * ar[k][1] + eb[2] * ar[k][2];
            return btFabs(t[k]) > ea[k] + rb;
        }
        if (k < 6) {
            const int j = k - 3;
            const btScalar ra2 = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
            const btScalar tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
            return btFabs(tj) > ra2 + eb[j];
        }
        const int i = (k - 6) / 3, j = (k - 6) % 3;
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        const btScalar rA = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
        const btScalar rB = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
        const btScalar d = t[i2] * r[i1][j] - t[i1] * r[i2][j];
        return btFabs(d) > rA + rB;
    };
    if (witness >= 0 && witness < 15 && parts(witness)) return false;
    for (int k = 0; k < 15; ++k)
        if (k != witness && parts(k)) {
            witness = k;
            return false;
        }
    return true;
}

enum class Planes { Apart, Inside, Unsure };

// How far inside or beyond a plane counts as sure.
constexpr btScalar kPlaneEps = btScalar(1e-3);

// The other shape against the face planes of a hull (its core, in the hull's frame):
// beyond one plane by more than the margins, the shapes are apart; inside every
// plane, the other's core lies within the hull's. Both are certain answers, found
// with two support points a plane; only shapes across the hull's surface need GJK.
// `witness`: the plane that parted them last time, tried first.
Planes againstPlanes(const btVector4* planes, size_t count, const btTransform& ta,
                     const btConvexShape& b, const btTransform& tb, btScalar margins,
                     int& witness) {
    constexpr btScalar kEps = kPlaneEps;
    const btTransform toB = tb.inverse() * ta;  // hull frame to b's frame
    const btMatrix3x3& rot = toB.getBasis();
    auto planeInB = [&](size_t i, btVector3& nb, btScalar& d) {
        const btVector4& pl = planes[i];
        nb = rot * btVector3(pl.x(), pl.y(), pl.z());  // in b's frame
        // The plane in b's frame: nb . x <= d.
        d = pl.w() + nb.dot(toB.getOrigin());
    };
    // A box (what most zones meet: car hulls) answers in place, the corner Bullet's
    // own support function picks, without a call per plane.
    const bool box = b.getShapeType() == BOX_SHAPE_PROXYTYPE;
    const btVector3 h =
        box ? static_cast<const btBoxShape&>(b).getImplicitShapeDimensions() : btVector3(0, 0, 0);
    auto support = [&](const btVector3& v) {
        if (!box) return b.localGetSupportVertexWithoutMarginNonVirtual(v);
        return btVector3(btFsels(v.x(), h.x(), -h.x()), btFsels(v.y(), h.y(), -h.y()),
                         btFsels(v.z(), h.z(), -h.z()));
    };
    btVector3 nb;
    btScalar d;
    if (witness >= 0 && size_t(witness) < count) {
        planeInB(size_t(witness), nb, d);
        if (nb.dot(support(-nb)) - d > margins + kEps) return Planes::Apart;
    }
    bool inside = true;
    for (size_t i = 0; i < count; ++i) {
        planeInB(i, nb, d);
        const btScalar low = nb.dot(support(-nb));
        if (low - d > margins + kEps) {
            witness = int(i);
            return Planes::Apart;
        }
        // A box's far corner is its near one mirrored: the same sum, negated.
        if (inside && (box ? -low : nb.dot(support(nb))) - d > -kEps) inside = false;
    }
    return inside ? Planes::Inside : Planes::Unsure;
}

}  // namespace

bool zoneShapesMeet(const btCollisionShape* a, const btTransform& ta, const ZonePlanes* pa,
                    const btCollisionShape* b, const btTransform& tb, const ZonePlanes* pb,
                    int& witness) {
    if (a->getShapeType() == BOX_SHAPE_PROXYTYPE && b->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return boxesMeet(*static_cast<const btBoxShape*>(a), ta, *static_cast<const btBoxShape*>(b),
                         tb, witness);
    auto* ca = static_cast<const btConvexShape*>(a);
    auto* cb = static_cast<const btConvexShape*>(b);
    // The planes of a box's core or of a zone hull's faces settle most pairs.
    std::array<btVector4, 6> boxPlanes;
    auto planesOfBox = [&](const btCollisionShape* s) {
        const btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithoutMargin();
        boxPlanes = {btVector4(1, 0, 0, h.x()), btVector4(-1, 0, 0, h.x()),
                     btVector4(0, 1, 0, h.y()), btVector4(0, -1, 0, h.y()),
                     btVector4(0, 0, 1, h.z()), btVector4(0, 0, -1, h.z())};
    };
    const btVector4* planes = nullptr;
    size_t count = 0;
    bool onA = true;
    if (pa) {
        planes = pa->planes.data(), count = pa->planes.size();
    } else if (pb) {
        planes = pb->planes.data(), count = pb->planes.size(), onA = false;
    } else if (a->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        planesOfBox(a);
        planes = boxPlanes.data(), count = boxPlanes.size();
    } else if (b->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        planesOfBox(b);
        planes = boxPlanes.data(), count = boxPlanes.size(), onA = false;
    }
    if (planes) {
        const btScalar margins = ca->getMarginNonVirtual() + cb->getMarginNonVirtual();
        const Planes r = onA ? againstPlanes(planes, count, ta, *cb, tb, margins, witness)
                             : againstPlanes(planes, count, tb, *ca, ta, margins, witness);
        if (r == Planes::Apart) return false;
        if (r == Planes::Inside) return true;
    }
    btGjkEpaSolver2::sResults res;
    // The distance of the shapes' cores; the margins round them as in Bullet's own tests.
    if (!btGjkEpaSolver2::Distance(ca, ta, cb, tb, tb.getOrigin() - ta.getOrigin(), res))
        return true;  // the cores overlap (or GJK gave up inside them)
    return res.distance <= ca->getMarginNonVirtual() + cb->getMarginNonVirtual();
}

namespace {

// What rounding can move the tests' sums by, with room to spare: a ten-thousandth of
// the coordinates and sizes involved (float keeps seven digits; the sums take a few
// dozen roundings).
btScalar roundingRoom(const btTransform& ta, const btTransform& tb, btScalar size) {
    const btVector3& a = ta.getOrigin();
    const btVector3& b = tb.getOrigin();
    btScalar far = btScalar(0);
    for (int k = 0; k < 3; ++k) far = btMax(far, btMax(btFabs(a[k]), btFabs(b[k])));
    return (far + size + btScalar(1)) * btScalar(1e-4);
}

// A plane (normal, offset) as four lanes of one vector.
static_assert(sizeof(btScalar) == 4 && sizeof(btVector4) == 16, "float planes");
using Lanes = btScalar __attribute__((vector_size(16)));
using LaneBits = int32_t __attribute__((vector_size(16)));

Lanes lanesOf(const btVector4& v) {
    Lanes l;
    std::memcpy(&l, &v, sizeof l);
    return l;
}

Lanes absLanes(Lanes v) {
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & 0x7fffffff);
}

// b's centre inside box a by more than rounding: no separating axis of boxesMeet can
// part them. Its sums over b's centre in a's frame are each at most a's side of the
// same sum, and the small term it adds to every rotation entry outweighs rounding.
bool boxCentreInside(const btBoxShape& a, const btTransform& ta, const btBoxShape& b,
                     const btTransform& tb) {
    const btVector3 ea = a.getHalfExtentsWithMargin();
    const btVector3 eb = b.getHalfExtentsWithMargin();
    const btScalar room = roundingRoom(ta, tb, ea[0] + ea[1] + ea[2] + eb[0] + eb[1] + eb[2]);
    const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * ta.getBasis();
    return btFabs(t[0]) <= ea[0] - room && btFabs(t[1]) <= ea[1] - room &&
           btFabs(t[2]) <= ea[2] - room;
}

// Planes by blocks of four (see ZonePlanes): `out` holds (n + 3) / 4 * 4 vectors.
void planeBlocks(const btVector4* planes, size_t n, btVector4* out) {
    for (size_t b = 0; b < (n + 3) / 4; ++b)
        for (int k = 0; k < 4; ++k) {
            const size_t i = 4 * b + size_t(k) < n ? 4 * b + size_t(k) : 0;
            for (int m = 0; m < 4; ++m) out[4 * b + size_t(m)][k] = planes[i][m];
        }
}

// The other shape inside every face plane by more than againstPlanes' tolerance plus
// rounding, found from a box around it (a box's core, a hull's bounds) in the planes'
// frame: againstPlanes would answer Inside, and its witness stays as it was.
// `blocks`: the planes by blocks of four, `count` vectors.
bool surelyWithinPlanes(const btVector4* blocks, size_t count, const btTransform& ta,
                        const btConvexShape& b, const btTransform& tb) {
    btVector3 centre(0, 0, 0), half;
    if (b.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        half = static_cast<const btBoxShape&>(b).getImplicitShapeDimensions();
    } else if (b.getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE) {
        btVector3 lo, hi;
        btTransform id;
        id.setIdentity();
        b.getAabb(id, lo, hi);  // the cached bounds, grown by the margin
        centre = (lo + hi) * btScalar(0.5);
        half = (hi - lo) * btScalar(0.5);
    } else {
        return false;
    }
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3 r = ra.transposeTimes(tb.getBasis());  // b's axes in a's frame
    const btVector3 c = (tb(centre) - ta.getOrigin()) * ra;
    const btVector3 e(
        btFabs(r[0][0]) * half[0] + btFabs(r[0][1]) * half[1] + btFabs(r[0][2]) * half[2],
        btFabs(r[1][0]) * half[0] + btFabs(r[1][1]) * half[1] + btFabs(r[1][2]) * half[2],
        btFabs(r[2][0]) * half[0] + btFabs(r[2][1]) * half[1] + btFabs(r[2][2]) * half[2]);
    const btScalar reach =
        btFabs(centre[0]) + btFabs(centre[1]) + btFabs(centre[2]) + half[0] + half[1] + half[2];
    // Four planes at once: n . c - w + |n| . e, plus each plane's share of the rounding
    // room (a ten-thousandth of its offset), against the tolerance and the rest.
    const btScalar l = -(kPlaneEps + roundingRoom(ta, tb, reach));
    const Lanes limit = {l, l, l, l};
    const Lanes room = {btScalar(1e-4), btScalar(1e-4), btScalar(1e-4), btScalar(1e-4)};
    const Lanes cx = {c[0], c[0], c[0], c[0]}, cy = {c[1], c[1], c[1], c[1]};
    const Lanes cz = {c[2], c[2], c[2], c[2]};
    const Lanes ex = {e[0], e[0], e[0], e[0]}, ey = {e[1], e[1], e[1], e[1]};
    const Lanes ez = {e[2], e[2], e[2], e[2]};
    LaneBits beyond = {0, 0, 0, 0};
    for (size_t i = 0; i < count; i += 4) {
        const Lanes x = lanesOf(blocks[i]), y = lanesOf(blocks[i + 1]);
        const Lanes z = lanesOf(blocks[i + 2]), w = lanesOf(blocks[i + 3]);
        const Lanes v = (x * cx + y * cy + z * cz - w) +
                        (absLanes(x) * ex + absLanes(y) * ey + absLanes(z) * ez) +
                        absLanes(w) * room;
        beyond |= v > limit;
    }
    return !((beyond[0] | beyond[1]) | (beyond[2] | beyond[3]));
}

}  // namespace

bool zoneShapesSurelyMeet(const btCollisionShape* a, const btTransform& ta, const ZonePlanes* pa,
                          const btCollisionShape* b, const btTransform& tb, const ZonePlanes* pb) {
    // The same choice of test as zoneShapesMeet.
    const bool boxA = a->getShapeType() == BOX_SHAPE_PROXYTYPE;
    const bool boxB = b->getShapeType() == BOX_SHAPE_PROXYTYPE;
    if (boxA && boxB)
        return boxCentreInside(*static_cast<const btBoxShape*>(a), ta,
                               *static_cast<const btBoxShape*>(b), tb);
    auto* ca = static_cast<const btConvexShape*>(a);
    auto* cb = static_cast<const btConvexShape*>(b);
    if (pa) return surelyWithinPlanes(pa->blocks.data(), pa->blocks.size(), ta, *cb, tb);
    if (pb) return surelyWithinPlanes(pb->blocks.data(), pb->blocks.size(), tb, *ca, ta);
    if (boxA || boxB) {
        const btVector3 h =
            static_cast<const btBoxShape*>(boxA ? a : b)->getHalfExtentsWithoutMargin();
        const btVector4 planes[6] = {btVector4(1, 0, 0, h.x()), btVector4(-1, 0, 0, h.x()),
                                     btVector4(0, 1, 0, h.y()), btVector4(0, -1, 0, h.y()),
                                     btVector4(0, 0, 1, h.z()), btVector4(0, 0, -1, h.z())};
        btVector4 blocks[8];
        planeBlocks(planes, 6, blocks);
        return boxA ? surelyWithinPlanes(blocks, 8, ta, *cb, tb)
                    : surelyWithinPlanes(blocks, 8, tb, *ca, ta);
    }
    return false;
}

void hullFacePlanes(const btConvexHullShape& hull, ZonePlanes& out) {
    out.clear();
    const int n = hull.getNumPoints();
    if (n < 4 || n > 96 || hull.getLocalScaling() != btVector3(1, 1, 1)) return;
    // Every plane through three of the points with all points behind it: exactly the
    // planes of the hull's faces (a zone's hull has a few dozen points, built once).
    const btVector3* pts = hull.getUnscaledPoints();
    std::vector<glm::dvec3> p(static_cast<size_t>(n));
    double size = 0.0;
    for (int i = 0; i < n; ++i) {
        p[size_t(i)] = glm::dvec3(pts[i].x(), pts[i].y(), pts[i].z());
        size = std::max(size, glm::length(p[size_t(i)] - p[0]));
    }
    const double tol = 1e-6 * std::max(size, 1.0);
    std::vector<glm::dvec4> planes;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c) {
                glm::dvec3 nrm =
                    glm::cross(p[size_t(b)] - p[size_t(a)], p[size_t(c)] - p[size_t(a)]);
                const double len = glm::length(nrm);
                if (len < 1e-9 * size * size) continue;  // three points in a line
                nrm /= len;
                double d = glm::dot(nrm, p[size_t(a)]);
                double lo = 0.0, hi = 0.0;
                for (const glm::dvec3& q : p) {
                    const double e = glm::dot(nrm, q) - d;
                    lo = std::min(lo, e);
                    hi = std::max(hi, e);
                }
                if (hi > tol && lo < -tol) continue;  // points on both sides: not a face
                if (hi > tol) {
                    nrm = -nrm;
                    d = -d;
                }
                bool seen = false;
                for (const glm::dvec4& q : planes)
                    if (glm::dot(glm::dvec3(q), nrm) > 1.0 - 1e-9 && std::abs(q.w - d) < tol)
                        seen = true;
                if (!seen) planes.emplace_back(nrm, d);
            }
    if (planes.size() < 4) return;
    for (const glm::dvec4& q : planes)
        out.planes.emplace_back(btScalar(q.x), btScalar(q.y), btScalar(q.z), btScalar(q.w));
    out.blocks.resize((out.planes.size() + 3) / 4 * 4);
    planeBlocks(out.planes.data(), out.planes.size(), out.blocks.data());
}

bool PhysicsWorld::zoneOverlapTestable(const btCollisionObject* o0, const btCollisionObject* o1) {
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    return childCount(s0) * childCount(s1) <= 31 && allConvex(s0) && allConvex(s1);
}

uint32_t PhysicsWorld::zoneOverlapMask(const btCollisionObject* o0, const btCollisionObject* o1,
                                       uint32_t previous) {
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    const int n0 = childCount(s0), n1 = childCount(s1);
    // A zone's hull carries its face planes (a lone shape, never a compound child).
    auto planesOf = [](const btCollisionObject* o) -> const ZonePlanes* {
        const Entry* e = entryOf(o);
        if (!e || !e->collider || !e->collider->mImpl) return nullptr;
        const auto& v = e->collider->mImpl->hullPlanes;
        return v.empty() ? nullptr : &v;
    };
    const ZonePlanes* p0 = n0 == 1 ? planesOf(o0) : nullptr;
    const ZonePlanes* p1 = n1 == 1 ? planesOf(o1) : nullptr;
    btTransform t0, t1;
    // Two lone shapes deep in each other (a car in the zone of its road) meet for
    // sure: their bounds too, and the exact test would keep the witness it had. Tried
    // for pairs that met last time; a pair apart mostly stays apart on its witness.
    const bool lone = n0 * n1 == 1;
    const btCollisionShape* c0 = nullptr;
    const btCollisionShape* c1 = nullptr;
    if (lone) {
        c0 = childShape(s0, 0, o0->getWorldTransform(), t0);
        c1 = childShape(s1, 0, o1->getWorldTransform(), t1);
        if ((previous & 1u) && zoneShapesSurelyMeet(c0, t0, p0, c1, t1, p1)) return previous;
    }
    uint32_t mask = 0;
    for (int i = 0; i < n0; ++i) {
        if (!lone) c0 = childShape(s0, i, o0->getWorldTransform(), t0);
        btVector3 lo0, hi0;
        c0->getAabb(t0, lo0, hi0);
        for (int j = 0; j < n1; ++j) {
            if (!lone) c1 = childShape(s1, j, o1->getWorldTransform(), t1);
            btVector3 lo1, hi1;
            c1->getAabb(t1, lo1, hi1);
            if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) continue;
            // Two lone shapes keep the axis or plane that parted them from test to test.
            int w = lone ? int(previous >> 1) - 1 : -1;
            if (zoneShapesMeet(c0, t0, p0, c1, t1, p1, w)) mask |= 1u << (i * n1 + j);
            if (lone) mask |= uint32_t(w + 1) << 1;
        }
    }
    return mask;
}

}  // namespace eng::physics_detail
