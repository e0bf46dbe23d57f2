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

bool lonePair(const btCollisionObject* o0, const btCollisionObject* o1) {
    return childCount(o0->getCollisionShape()) * childCount(o1->getCollisionShape()) == 1;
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

// How far a box about `c` with extents `e` along the planes' frame axes reaches beyond
// the furthest of the planes (by blocks of four): the largest n . c - w + |n| . e.
btScalar furthestBeyond(const btVector4* blocks, size_t count, const btVector3& c,
                        const btVector3& e) {
    const Lanes cx = {c[0], c[0], c[0], c[0]}, cy = {c[1], c[1], c[1], c[1]};
    const Lanes cz = {c[2], c[2], c[2], c[2]};
    const Lanes ex = {e[0], e[0], e[0], e[0]}, ey = {e[1], e[1], e[1], e[1]};
    const Lanes ez = {e[2], e[2], e[2], e[2]};
    Lanes most = {-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
    for (size_t i = 0; i < count; i += 4) {
        const Lanes x = lanesOf(blocks[i]), y = lanesOf(blocks[i + 1]);
        const Lanes z = lanesOf(blocks[i + 2]), w = lanesOf(blocks[i + 3]);
        const Lanes v = (x * cx + y * cy + z * cz - w) +
                        (absLanes(x) * ex + absLanes(y) * ey + absLanes(z) * ez);
        most = v > most ? v : most;
    }
    return btMax(btMax(most[0], most[1]), btMax(most[2], most[3]));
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

namespace {

// The box a shape's answers are bounded with: a box's core, or a hull's bounds about
// their centre (with its margin); false for other shapes.
bool coreBox(const btCollisionShape* s, btVector3& centre, btVector3& half) {
    if (s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        centre.setZero();
        half = static_cast<const btBoxShape*>(s)->getHalfExtentsWithoutMargin();
        return true;
    }
    if (s->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE) return false;
    btVector3 lo, hi;
    btTransform id;
    id.setIdentity();
    s->getAabb(id, lo, hi);
    centre = (lo + hi) * btScalar(0.5);
    half = (hi - lo) * btScalar(0.5);
    return true;
}

}  // namespace

// Both answers are bounded by plain geometry, then shrunk by rounding room enough for
// this computation and for the exact test's own, before and after the move. Each bound
// keeps the exact test on a path of plain sums (never GJK, whose answer near a
// repeated support point need not be the geometry's):
//
// Two boxes meeting: a ball about a point of both (carried by the moving box) lies in
// the moving core, and, the other standing still, a ball about the same point lies in
// that one's core. While the point moves less than the two radii together the balls
// still overlap, so the boxes overlap by more than the separating axes can round away.
//
// Others meeting: the moving core lies inside every face plane of the still side, the
// planes the exact test goes by, with room to spare: while no point moves by that
// room it stays inside, and the planes answer "inside".
//
// Apart: the witness is a face axis or a face plane of the still side, and the moving
// shape lies beyond it by a gap. While no point of the moving shape moves by the gap,
// the witness still parts them, and the exact test, trying it first, answers "apart".
//
// Answering so, the exact test keeps its witness.
ZoneSlack zoneAnswerSlack(const btCollisionShape* s, const btTransform& ts, const ZonePlanes* ps,
                          const btCollisionShape* m, const btTransform& tm, const ZonePlanes* pm,
                          bool stillFirst, bool meets, int witness) {
    btVector3 sCentre, sHalf, mCentre, mHalf;
    if (!coreBox(s, sCentre, sHalf) || !coreBox(m, mCentre, mHalf)) return {};
    const bool sBox = s->getShapeType() == BOX_SHAPE_PROXYTYPE;
    const bool mBox = m->getShapeType() == BOX_SHAPE_PROXYTYPE;
    const btScalar size =
        sCentre.length() + sHalf.length() + mCentre.length() + mHalf.length() + btScalar(1);
    const btScalar room = btScalar(3) * roundingRoom(ts, tm, size) + btScalar(0.01);
    const btMatrix3x3& rs = ts.getBasis();
    const btMatrix3x3 r = rs.transposeTimes(tm.getBasis());  // the moving axes in the still frame
    const btVector3 centre = (tm(mCentre) - ts.getOrigin()) * rs;  // in the still frame
    auto result = [&](btScalar budget, btScalar lever) {
        return budget > 0 ? ZoneSlack{budget, lever} : ZoneSlack{};
    };
    if (sBox && mBox) {
        const btVector3 eS = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
        const btVector3 eM = static_cast<const btBoxShape*>(m)->getHalfExtentsWithMargin();
        if (meets) {
            // The point: the moving centre, brought into the still core where it lies
            // outside (the two balls then reach as far in as the shapes overlap).
            const btVector3 p(btMax(-sHalf[0], btMin(sHalf[0], centre[0])),
                              btMax(-sHalf[1], btMin(sHalf[1], centre[1])),
                              btMax(-sHalf[2], btMin(sHalf[2], centre[2])));
            const btVector3 q = (p - centre) * r;  // from the moving centre, in its frame
            const btScalar inS = btMin(btMin(sHalf[0] - btFabs(p[0]), sHalf[1] - btFabs(p[1])),
                                       sHalf[2] - btFabs(p[2]));
            const btScalar inM = btMin(btMin(mHalf[0] - btFabs(q[0]), mHalf[1] - btFabs(q[1])),
                                       mHalf[2] - btFabs(q[2]));
            if (!(inS >= 0) || !(inM > 0)) return {};
            return result(inS + inM - room, q.length());
        }
        const int own = stillFirst ? 0 : 3;  // the still box's face axes
        if (witness < own || witness >= own + 3) return {};
        const int k = witness - own;
        const btScalar reachM =
            eM[0] * btFabs(r[k][0]) + eM[1] * btFabs(r[k][1]) + eM[2] * btFabs(r[k][2]);
        return result(btFabs(centre[k]) - eS[k] - reachM - room, eM.length());
    }
    // The planes the exact test goes by: a hull's (the first side's first), else a box's.
    const ZonePlanes* first = stillFirst ? ps : pm;
    const ZonePlanes* second = stillFirst ? pm : ps;
    const bool firstBox = stillFirst ? sBox : mBox, secondBox = stillFirst ? mBox : sBox;
    bool onS;
    if (first)
        onS = stillFirst;
    else if (second)
        onS = !stillFirst;
    else if (firstBox)
        onS = stillFirst;
    else if (secondBox)
        onS = !stillFirst;
    else
        return {};
    if (!onS) return {};
    const btScalar lever = mCentre.length() + mHalf.length();
    if (meets) {
        // The moving core's box, by its extents along the still frame's axes.
        const btVector3 e(r[0].absolute().dot(mHalf), r[1].absolute().dot(mHalf),
                          r[2].absolute().dot(mHalf));
        const btScalar inside =
            ps ? -furthestBeyond(ps->blocks.data(), ps->blocks.size(), centre, e)
               : btMin(btMin(sHalf[0] - btFabs(centre[0]) - e[0],
                             sHalf[1] - btFabs(centre[1]) - e[1]),
                       sHalf[2] - btFabs(centre[2]) - e[2]);
        return result(inside - kPlaneEps - room, lever);
    }
    btVector4 plane;
    if (ps) {
        if (witness < 0 || size_t(witness) >= ps->planes.size()) return {};
        plane = ps->planes[size_t(witness)];
    } else {
        if (witness < 0 || witness >= 6) return {};  // a box's planes: +x, -x, +y, -y, +z, -z
        plane = btVector4(0, 0, 0, sHalf[witness / 2]);
        plane[witness / 2] = witness % 2 ? btScalar(-1) : btScalar(1);
    }
    const btVector3 n(plane.x(), plane.y(), plane.z());
    // The moving core's reach along the normal, either way from its centre.
    const btScalar reach = mHalf.dot((n * r).absolute());
    // The moving core's lowest point along the normal (at most as low as its box),
    // less the plane and both margins.
    const btScalar margins = static_cast<const btConvexShape*>(s)->getMarginNonVirtual() +
                             static_cast<const btConvexShape*>(m)->getMarginNonVirtual();
    return result(n.dot(centre) - reach - plane.w() - margins - kPlaneEps - room, lever);
}

// A zone's hull carries its face planes (a lone shape, never a compound child).
const ZonePlanes* PhysicsWorld::planesOf(const btCollisionObject* o) {
    const Entry* e = entryOf(o);
    if (!e || !e->collider || !e->collider->mImpl) return nullptr;
    const auto& v = e->collider->mImpl->hullPlanes;
    return v.empty() ? nullptr : &v;
}

bool PhysicsWorld::zoneOverlapTestable(const btCollisionObject* o0, const btCollisionObject* o1) {
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    return childCount(s0) * childCount(s1) <= 31 && allConvex(s0) && allConvex(s1);
}

namespace {

// The answer of two lone shapes, each in its world transform (see zoneOverlapMask).
uint32_t loneZoneMask(const btCollisionShape* c0, const btTransform& t0, const ZonePlanes* p0,
                      const btCollisionShape* c1, const btTransform& t1, const ZonePlanes* p1,
                      uint32_t previous) {
    // Two shapes deep in each other (a car in the zone of its road) meet for sure: their
    // bounds too, and the exact test would keep the witness it had. Tried for pairs that
    // met last time; a pair apart mostly stays apart on its witness.
    if ((previous & 1u) && zoneShapesSurelyMeet(c0, t0, p0, c1, t1, p1)) return previous;
    btVector3 lo0, hi0, lo1, hi1;
    c0->getAabb(t0, lo0, hi0);
    c1->getAabb(t1, lo1, hi1);
    if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) return 0;
    // The axis or plane that parted them is kept from test to test (a hint only: one
    // past what seven bits hold is not kept).
    int w = int((previous >> 1) & 127u) - 1;
    uint32_t mask = zoneShapesMeet(c0, t0, p0, c1, t1, p1, w) ? 1u : 0u;
    if (w + 1 < 128) mask |= uint32_t(w + 1) << 1;
    return mask;
}

}  // namespace

uint32_t PhysicsWorld::zoneOverlapMask(const btCollisionObject* o0, const btCollisionObject* o1,
                                       uint32_t previous) {
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    const int n0 = childCount(s0), n1 = childCount(s1);
    btTransform t0, t1;
    if (n0 * n1 == 1) {
        const btCollisionShape* c0 = childShape(s0, 0, o0->getWorldTransform(), t0);
        const btCollisionShape* c1 = childShape(s1, 0, o1->getWorldTransform(), t1);
        return loneZoneMask(c0, t0, planesOf(o0), c1, t1, planesOf(o1), previous);
    }
    // A lone hull of one side still brings its planes.
    const ZonePlanes* p0 = n0 == 1 ? planesOf(o0) : nullptr;
    const ZonePlanes* p1 = n1 == 1 ? planesOf(o1) : nullptr;
    uint32_t mask = 0;
    for (int i = 0; i < n0; ++i) {
        const btCollisionShape* c0 = childShape(s0, i, o0->getWorldTransform(), t0);
        btVector3 lo0, hi0;
        c0->getAabb(t0, lo0, hi0);
        for (int j = 0; j < n1; ++j) {
            const btCollisionShape* c1 = childShape(s1, j, o1->getWorldTransform(), t1);
            btVector3 lo1, hi1;
            c1->getAabb(t1, lo1, hi1);
            if (!TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) continue;
            int w = -1;
            if (zoneShapesMeet(c0, t0, p0, c1, t1, p1, w)) mask |= 1u << (i * n1 + j);
        }
    }
    return mask;
}

// ---------------------------------------------------------------- held answers

PhysicsWorld::ZoneHold* PhysicsWorld::zoneHoldOf(const btBroadphasePair& pair,
                                                 const ZoneState& st) {
    const uint32_t slot = st.overlapOnly ? st.mask >> kZoneHoldShift : 0u;
    if (slot == 0 || slot > mZoneHolds.size()) return nullptr;
    ZoneHold& h = mZoneHolds[slot - 1];
    if (!h.live || h.uid0 != pair.m_pProxy0->getUid() || h.uid1 != pair.m_pProxy1->getUid())
        return nullptr;
    return &h;
}

bool PhysicsWorld::zoneAnswerHolds(const btBroadphasePair& pair, const ZoneState& st,
                                   const Entry& e0, const Entry& e1) {
    // A slot names the proxies of the lone pair it was made for: the child pairs' bits
    // of other pairs never find one.
    ZoneHold* h = zoneHoldOf(pair, st);
    if (!h || h->step != st.step || (h->second ? e0 : e1).movedStep >= st.step) return false;
    // How far any point at the lever's length from the origin moved: the origin's
    // move and the basis' change (its norm bounds the turn of any unit vector).
    const btBroadphaseProxy* mover = h->second ? pair.m_pProxy1 : pair.m_pProxy0;
    const btTransform& now =
        static_cast<const btCollisionObject*>(mover->m_clientObject)->getWorldTransform();
    const btVector3 shift = now.getOrigin() - h->pose.getOrigin();
    const btMatrix3x3& r = now.getBasis();
    const btMatrix3x3& r0 = h->pose.getBasis();
    const btScalar turn =
        (r[0] - r0[0]).length2() + (r[1] - r0[1]).length2() + (r[2] - r0[2]).length2();
    const btScalar moved = shift.length() + btSqrt(turn) * h->lever;
    if (!(moved * btScalar(1.001) < h->budget)) return false;
    h->used = mStepIndex;
    return true;
}

uint32_t PhysicsWorld::answerZonePair(const btBroadphasePair& pair, const ZoneState& st,
                                      const Entry& e0, const Entry& e1) {
    auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const uint32_t previous = st.overlapOnly ? st.mask : 0u;
    if (!lonePair(o0, o1)) return zoneOverlapMask(o0, o1, previous);
    btTransform t0, t1;
    const btCollisionShape* c0 =
        childShape(o0->getCollisionShape(), 0, o0->getWorldTransform(), t0);
    const btCollisionShape* c1 =
        childShape(o1->getCollisionShape(), 0, o1->getWorldTransform(), t1);
    const ZonePlanes* p0 = planesOf(o0);
    const ZonePlanes* p1 = planesOf(o1);
    const uint32_t mask = loneZoneMask(c0, t0, p0, c1, t1, p1, previous & kZoneAnswerBits);
    ZoneHold* h = zoneHoldOf(pair, st);
    // The side that moved last is taken for the one that goes on moving.
    const bool second = e1.movedStep >= e0.movedStep;
    const btCollisionObject* mover = second ? o1 : o0;
    const bool meets = (mask & 1u) != 0;
    const int witness = int((mask >> 1) & 127u) - 1;
    const ZoneSlack slack = second ? zoneAnswerSlack(c0, t0, p0, c1, t1, p1, true, meets, witness)
                                   : zoneAnswerSlack(c1, t1, p1, c0, t0, p0, false, meets, witness);
    if (!(slack.budget > 0)) {
        if (h) freeZoneHold(*h);
        return mask;
    }
    const uint32_t slot = h ? uint32_t(h - mZoneHolds.data()) + 1 : newZoneHold();
    if (slot >= 1u << (31 - kZoneHoldShift)) {  // past what the state holds: given back
        mFreeHolds.push_back(slot);
        return mask;
    }
    ZoneHold& hold = mZoneHolds[slot - 1];
    hold.pose = mover->getWorldTransform();
    hold.uid0 = pair.m_pProxy0->getUid();
    hold.uid1 = pair.m_pProxy1->getUid();
    hold.step = hold.used = mStepIndex;
    hold.budget = slack.budget;
    // The child's points lie further from the object's origin by the child's offset.
    const btCollisionShape* ms = mover->getCollisionShape();
    hold.lever =
        slack.lever +
        (ms->isCompound()
             ? static_cast<const btCompoundShape*>(ms)->getChildTransform(0).getOrigin().length()
             : btScalar(0));
    hold.second = second;
    hold.live = true;
    return mask | slot << kZoneHoldShift;
}

void PhysicsWorld::freeZoneHold(ZoneHold& h) {
    h.live = false;
    mFreeHolds.push_back(uint32_t(&h - mZoneHolds.data()) + 1);
}

uint32_t PhysicsWorld::newZoneHold() {
    if (mFreeHolds.empty() && mZoneHolds.size() >= mHoldSweepAt) {
        // A pair the broadphase dropped never looks at its slot again: slots that
        // served no pair since the last step are taken back (one still held loses
        // only its hold).
        size_t live = 0;
        for (ZoneHold& h : mZoneHolds) {
            if (h.live && h.used + 1 < mStepIndex) freeZoneHold(h);
            live += h.live;
        }
        mHoldSweepAt = std::max<size_t>(128, 2 * live);
    }
    if (!mFreeHolds.empty()) {
        const uint32_t slot = mFreeHolds.back();
        mFreeHolds.pop_back();
        return slot;
    }
    mZoneHolds.emplace_back();
    return uint32_t(mZoneHolds.size());
}

}  // namespace eng::physics_detail
