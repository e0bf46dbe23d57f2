// The quick "surely meet" test of zone pairs against the exact one: wherever the quick
// test says yes, the exact test must say yes too and keep its witness, and the shapes'
// bounds must overlap, so that the race sees the same answers either way. The same for
// an answer kept while one side moves within its slack.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/detail/physics_world.h"

using eng::physics_detail::hullFacePlanes;
using eng::physics_detail::zoneAnswerSlack;
using eng::physics_detail::zoneShapesMeet;
using eng::physics_detail::zoneShapesSurelyMeet;

namespace {

// A zone along a turn: a band between two arcs, 10 m high, as a road's turn zone is.
std::unique_ptr<btConvexHullShape> turnZone() {
    auto h = std::make_unique<btConvexHullShape>();
    for (int i = 0; i <= 6; ++i) {
        const float a = 0.7854f * float(i) / 6.0f;
        for (const float r : {20.0f, 50.0f})
            for (const float y : {-2.0f, 8.0f})
                h->addPoint(btVector3(r * std::cos(a) - 35.0f, y, r * std::sin(a)), false);
    }
    h->optimizeConvexHull();
    h->setMargin(0.01f);
    h->recalcLocalAabb();
    return h;
}

// A car's body hull: a box with bevelled corners, off its centre as a car's is.
std::unique_ptr<btConvexHullShape> carHull() {
    auto h = std::make_unique<btConvexHullShape>();
    for (int i = 0; i < 8; ++i) {
        const float x = i & 1 ? 0.95f : -0.95f, y = i & 2 ? 0.9f : -0.25f;
        const float z = i & 4 ? 2.2f : -2.1f;
        h->addPoint(btVector3(x * 0.8f, y, z), false);
        h->addPoint(btVector3(x, y * 0.8f, z * 0.9f), false);
    }
    h->optimizeConvexHull();
    h->setMargin(0.01f);
    h->recalcLocalAabb();
    return h;
}

btTransform pose(const btVector3& at, const btQuaternion& q) { return btTransform(q, at); }

struct Shape {
    const btCollisionShape* shape;
    const eng::physics_detail::ZonePlanes* planes;  // a zone hull's face planes, or null
};

struct Counts {
    int cases = 0, sure = 0, exactOnly = 0, apart = 0;
};

eng::physics_detail::ZonePlanes planesOf(const btConvexHullShape& hull) {
    eng::physics_detail::ZonePlanes planes;
    hullFacePlanes(hull, planes);
    return planes;
}

// A point about a shape's middle, up to `spread` times its half extents off it.
btVector3 around(const btCollisionShape& shape, float spread, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    btVector3 lo, hi;
    btTransform id;
    id.setIdentity();
    shape.getAabb(id, lo, hi);
    const btVector3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    return btVector3(mid.x() + spread * half.x() * unit(rng),
                     mid.y() + spread * half.y() * unit(rng),
                     mid.z() + spread * half.z() * unit(rng));
}

// The zones and bodies a race puts together: a road block's zone, a turn's hull zone,
// a car's box and hull, a pedestrian, a traffic sensor and a thin slab.
struct ShapesOfARace {
    btBoxShape roadZone{btVector3(15.4f, 5.0f, 49.8f)};
    btBoxShape carBox{btVector3(0.95f, 0.7f, 2.3f)};
    btBoxShape pedestrian{btVector3(0.3f, 0.9f, 0.3f)};
    btBoxShape sensor{btVector3(1.0f, 1.0f, 5.0f)};
    btBoxShape slab{btVector3(3.0f, 0.005f, 3.0f)};
    std::unique_ptr<btConvexHullShape> turn = turnZone();
    std::unique_ptr<btConvexHullShape> car = carHull();
    eng::physics_detail::ZonePlanes turnPlanes = planesOf(*turn);
};

// Checks one pair both ways round; returns whether the quick test answered.
bool check(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb, Counts& n,
           const std::string& what) {
    bool any = false;
    for (int order = 0; order < 2; ++order) {
        const Shape& x = order ? b : a;
        const Shape& y = order ? a : b;
        const btTransform& tx = order ? tb : ta;
        const btTransform& ty = order ? ta : tb;
        ++n.cases;
        const bool sure = zoneShapesSurelyMeet(x.shape, tx, x.planes, y.shape, ty, y.planes);
        if (!sure) {
            int w = -1;
            if (zoneShapesMeet(x.shape, tx, x.planes, y.shape, ty, y.planes, w))
                ++n.exactOnly;
            else
                ++n.apart;
            continue;
        }
        ++n.sure;
        any = true;
        btVector3 lo0, hi0, lo1, hi1;
        x.shape->getAabb(tx, lo0, hi0);
        y.shape->getAabb(ty, lo1, hi1);
        EXPECT_TRUE(TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) << what << " order " << order;
        for (const int witness : {-1, 0, 2, 5, 9, 14, 16, 40}) {
            int w = witness;
            EXPECT_TRUE(zoneShapesMeet(x.shape, tx, x.planes, y.shape, ty, y.planes, w))
                << what << " order " << order << " witness " << witness;
            EXPECT_EQ(w, witness) << what << " order " << order;
        }
    }
    return any;
}

}  // namespace

TEST(ZoneOverlap, QuickAnswerAgreesWithTheExactTestOverRandomPairs) {
    ShapesOfARace shapes;
    auto& [roadZone, carBox, pedestrian, sensor, slab, turn, car, turnPlanes] = shapes;
    ASSERT_GE(turnPlanes.planes.size(), 6u);

    const Shape zones[] = {{&roadZone, nullptr}, {turn.get(), &turnPlanes}, {&sensor, nullptr}};
    const Shape others[] = {{&carBox, nullptr},
                            {&pedestrian, nullptr},
                            {car.get(), nullptr},
                            {&slab, nullptr},
                            {&sensor, nullptr}};
    std::mt19937 rng(20261225u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Counts n;
    for (int k = 0; k < 60000; ++k) {
        const Shape& z = zones[k % 3];
        const Shape& o = others[(k / 3) % 5];
        // Far from the origin too: rounding grows with the coordinates.
        const float far = (k % 4 == 0) ? 0.0f : 4000.0f;
        const btVector3 origin(far * unit(rng), 10.0f * unit(rng), far * unit(rng));
        const btQuaternion zq(btVector3(0, 1, 0), 3.1416f * unit(rng));
        const btTransform tz = pose(origin, zq);
        // The other shape around the zone's middle and across its faces.
        const btVector3 local = around(*z.shape, 1.2f, rng);
        btQuaternion oq;
        switch (k % 5) {
            case 0:
                oq = zq;
                break;  // lined up: the cross axes nearly vanish
            case 1:
                oq = zq * btQuaternion(btVector3(0, 1, 0), 1e-4f * unit(rng));
                break;
            case 2:
                oq = btQuaternion(btVector3(0, 1, 0), 3.1416f * unit(rng));
                break;
            default:
                oq = btQuaternion(btVector3(unit(rng), unit(rng), unit(rng)).normalized(),
                                  3.1416f * unit(rng));
        }
        check(z, tz, o, pose(tz(local), oq), n, "case " + std::to_string(k));
    }
    // The quick answer settles most pairs and leaves the rest to the exact test.
    EXPECT_GT(n.sure, n.cases / 5) << n.cases;
    EXPECT_GT(n.exactOnly, n.cases / 20) << n.cases;
    EXPECT_GT(n.apart, n.cases / 20) << n.cases;
}

// Lined-up shapes a hair from the face that decides: on it, on either side of the
// planes' tolerance, and just past the box's face, near the origin and far from it.
TEST(ZoneOverlap, QuickAnswerAgreesWithTheExactTestAtTheFaces) {
    ShapesOfARace shapes;
    auto& [zone, carBox, pedestrian, sensor, slab, turn, car, turnPlanes] = shapes;
    const Shape zoneShape{&zone, nullptr}, turnShape{turn.get(), &turnPlanes};
    const Shape boxShape{&carBox, nullptr}, hullShape{car.get(), nullptr};
    // Below -0.08 the cores are further apart than the two margins.
    const float gaps[] = {-0.2f, -0.0801f,  -0.08f, -0.05f, -1e-3f, -1e-4f, 0.0f, 1e-4f, 9.99e-4f,
                          1e-3f, 1.001e-3f, 2e-3f,  0.01f,  0.1f,   0.5f,   1.0f, 3.0f};
    Counts n;
    int sureHere = 0;
    for (const float far : {0.0f, 250.0f, 3999.0f})
        for (const float yaw : {0.0f, 0.5f, 1.5708f}) {
            const btQuaternion q(btVector3(0, 1, 0), yaw);
            const btTransform tz = pose(btVector3(far, 0.5f, -far), q);
            for (const float gap : gaps)
                for (int axis = 0; axis < 3; ++axis)
                    for (const float side : {-1.0f, 1.0f}) {
                        const std::string what =
                            "far " + std::to_string(far) + " yaw " + std::to_string(yaw) + " gap " +
                            std::to_string(gap) + " axis " + std::to_string(axis);
                        // A box's centre at `gap` inside a face of the zone box.
                        btVector3 at(0, 0, 0);
                        at[axis] = side * (zone.getHalfExtentsWithMargin()[axis] - gap);
                        sureHere += check(zoneShape, tz, boxShape, pose(tz(at), q), n, what);
                        // A box's or a hull's core `gap` inside the zone box's core.
                        btVector3 in(0, 0, 0);
                        in[axis] = side * (zone.getHalfExtentsWithoutMargin()[axis] -
                                           carBox.getHalfExtentsWithoutMargin()[axis] - gap);
                        check(zoneShape, tz, boxShape, pose(tz(in), q), n, what + " core");
                        check(zoneShape, tz, hullShape, pose(tz(in), q), n, what + " hull");
                        check(turnShape, tz, boxShape, pose(tz(in), q), n, what + " turn");
                    }
        }
    EXPECT_GT(sureHere, 0);
    EXPECT_GT(n.exactOnly, 0);
    EXPECT_GT(n.apart, 0);
}

// An answer kept while the moving shape stays within its slack: after any move whose
// bound (the origin's shift plus the basis' change times the lever) is within the
// budget, the exact test must give the same answer, keep the witness, and for a pair
// that meets see the shapes' bounds overlap. Moves run up to the budget's edge, far
// from the origin too, with either shape first.
TEST(ZoneOverlap, KeptAnswerAgreesWithTheExactTestAfterMovesWithinItsSlack) {
    ShapesOfARace shapes;
    auto& [roadZone, carBox, pedestrian, sensor, slab, turn, car, turnPlanes] = shapes;
    const Shape stills[] = {{&roadZone, nullptr}, {turn.get(), &turnPlanes}, {&carBox, nullptr}};
    const Shape movers[] = {
        {&carBox, nullptr}, {&pedestrian, nullptr}, {car.get(), nullptr}, {&slab, nullptr}};
    std::mt19937 rng(20261226u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int kept[2] = {0, 0}, moves[2] = {0, 0}, edge = 0;
    for (int k = 0; k < 20000; ++k) {
        const Shape& s = stills[k % 3];
        const Shape& m = movers[(k / 3) % 4];
        const bool stillFirst = (k / 12) % 2 == 0;
        const float far = (k % 4 == 0) ? 0.0f : 3000.0f;
        const btTransform ts = pose(btVector3(far * unit(rng), 5.0f * unit(rng), far * unit(rng)),
                                    btQuaternion(btVector3(0, 1, 0), 3.1416f * unit(rng)));
        const btVector3 local = around(*s.shape, 1.3f, rng);
        const btQuaternion q =
            k % 2 ? ts.getRotation() * btQuaternion(btVector3(0, 1, 0), 0.3f * unit(rng))
                  : btQuaternion(btVector3(unit(rng), unit(rng), unit(rng)).normalized(),
                                 3.1416f * unit(rng));
        const btTransform tm = pose(ts(local), q);
        // The exact answer as the pair would keep it, and its slack.
        auto exact = [&](const btTransform& at, int& w) {
            return stillFirst ? zoneShapesMeet(s.shape, ts, s.planes, m.shape, at, m.planes, w)
                              : zoneShapesMeet(m.shape, at, m.planes, s.shape, ts, s.planes, w);
        };
        int witness = -1;
        const bool meets = exact(tm, witness);
        const auto slack = zoneAnswerSlack(s.shape, ts, s.planes, m.shape, tm, m.planes, stillFirst,
                                           meets, witness);
        if (!(slack.budget > 0)) continue;
        ++kept[meets];
        for (int j = 0; j < 6; ++j) {
            // A turn, then a shift taking the bound to a share of the budget (the edge last).
            const btQuaternion turnBy(btVector3(unit(rng), unit(rng), unit(rng)).normalized(),
                                      0.2f * unit(rng));
            btTransform moved = tm;
            moved.setBasis(btMatrix3x3(turnBy) * tm.getBasis());
            const btMatrix3x3& r = moved.getBasis();
            const btMatrix3x3& r0 = tm.getBasis();
            const float turned = std::sqrt((r[0] - r0[0]).length2() + (r[1] - r0[1]).length2() +
                                           (r[2] - r0[2]).length2()) *
                                 slack.lever;
            const float share = j == 5 ? 0.998f : 0.99f * (0.5f + 0.5f * unit(rng));
            const float room = share * slack.budget / 1.001f - turned;
            if (room <= 0.0f) continue;
            const btVector3 dir = btVector3(unit(rng), unit(rng), unit(rng)).normalized();
            moved.setOrigin(tm.getOrigin() + dir * room);
            const float bound = (moved.getOrigin() - tm.getOrigin()).length() + turned;
            if (!(bound * 1.001f < slack.budget)) continue;
            ++moves[meets];
            edge += j == 5;
            int w = witness;
            ASSERT_EQ(exact(moved, w), meets) << "case " << k << " move " << j;
            EXPECT_EQ(w, witness) << "case " << k << " move " << j;
            if (meets) {
                btVector3 lo0, hi0, lo1, hi1;
                s.shape->getAabb(ts, lo0, hi0);
                m.shape->getAabb(moved, lo1, hi1);
                EXPECT_TRUE(TestAabbAgainstAabb2(lo0, hi0, lo1, hi1)) << "case " << k;
            }
        }
    }
    // Both kinds of answer are kept, and moved to the edge of their slack.
    EXPECT_GT(kept[0], 500);
    EXPECT_GT(kept[1], 2000);
    EXPECT_GT(moves[0], 1000);
    EXPECT_GT(moves[1], 5000);
    EXPECT_GT(edge, 1000);
}
