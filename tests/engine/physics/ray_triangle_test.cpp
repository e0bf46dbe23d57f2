// The wheels' inlined ray-triangle test against Bullet's own triangle callback: the
// same hits, bit for bit, over a table of edge cases and many random ones.
#include "engine/physics/detail/ray_triangle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using eng::physics_detail::RayTriangle;
using eng::physics_detail::rayTriangle;

namespace {

// Runs the same ray and triangle through Bullet's callback and the inlined rayTriangle and
// compares the outcomes. expectSame does the work: each side fills a Report from its hit callback,
// and the callback's return value becomes the new closest fraction, which is compared as well. No
// case states an expected hit, as Bullet's answer is the reference. One test feeds it a table of
// edge cases under each flag set, the other thousands of generated rays, with a separate count to
// show that enough of them hit.
struct Report {
    bool hit = false;
    btVector3 normal{0, 0, 0};
    btScalar fraction = 0;
};

// Bullet's test, reporting like the inlined one; a hit answers `answer` back.
struct BulletRay : btTriangleRaycastCallback {
    BulletRay(const btVector3& from, const btVector3& to, unsigned flags, btScalar answer)
        : btTriangleRaycastCallback(from, to, flags), answer(answer) {}
    btScalar answer;
    Report got;
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
        got = {true, normal, fraction};
        // Bullet stores the returned value in m_hitFraction as the limit for later triangles.
        return answer;
    }
};

// Compares bytes because == would take 0.0 and -0.0 for equal and would call two identical NaNs
// different.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
    btVector3 tri[3];
    btVector3 from, to;
    unsigned flags;
    // The closest hit so far, as a fraction of the way from `from` to `to`; only nearer hits are
    // reported.
    btScalar hitFraction;
};

// Both tests on one case: the same report, the same fraction kept afterwards.
void expectSame(const Case& c, const char* what) {
    // Half the limit differs from any limit but zero, so a side that failed to store the
    // callback's answer would show up: with limit 1, a hit must leave 0.5 behind.
    const btScalar answer = c.hitFraction * btScalar(0.5);
    BulletRay bullet(c.from, c.to, c.flags, answer);
    bullet.m_hitFraction = c.hitFraction;
    // processTriangle takes a pointer to non-const corners, and the case is const, so it gets a
    // copy.
    btVector3 corners[3] = {c.tri[0], c.tri[1], c.tri[2]};
    bullet.processTriangle(corners, 0, 0);

    RayTriangle tri;
    tri.set(c.tri[0], c.tri[1], c.tri[2]);
    Report mine;
    btScalar fraction = c.hitFraction;
    rayTriangle(c.from, c.to, c.flags, fraction, tri, [&](const btVector3& n, btScalar f) {
        mine = {true, n, f};
        return answer;
    });

    // A failed ASSERT leaves only this helper, so the caller goes on with its next case.
    ASSERT_EQ(mine.hit, bullet.got.hit) << what;
    // Checked before the early return, so that a miss is also held to the same remaining limit.
    EXPECT_TRUE(sameBits(fraction, bullet.m_hitFraction)) << what;
    if (!mine.hit) return;
    EXPECT_TRUE(sameBits(mine.fraction, bullet.got.fraction)) << what;
    // Only x, y and z are compared; the fourth component of a btVector3 is no part of the normal.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBits(mine.normal[k], bullet.got.normal[k])) << what;
}

constexpr unsigned kFlagSets[] = {0, btTriangleRaycastCallback::kF_FilterBackfaces,
                                  btTriangleRaycastCallback::kF_KeepUnflippedNormal,
                                  btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest,
                                  btTriangleRaycastCallback::kF_FilterBackfaces |
                                      btTriangleRaycastCallback::kF_KeepUnflippedNormal};

}  // namespace

TEST(RayTriangle, EdgeCasesMatchBullet) {
    // A right triangle in the plane y = 0 whose long edge is x + z = 4. A ray from y = 1 to y = -1
    // crosses it at fraction 0.5, hence the limits 0.4 and 0.5001 in the table.
    const btVector3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    struct Named {
        const char* name;
        Case c;
    };
    const std::vector<Named> cases = {
        {"through the middle, from above", {{a, b, c}, {1, 1, 1}, {1, -1, 1}, 0, 1}},
        {"from below (back face)", {{a, b, c}, {1, -1, 1}, {1, 1, 1}, 0, 1}},
        {"through a corner", {{a, b, c}, {0, 1, 0}, {0, -1, 0}, 0, 1}},
        {"along the long edge", {{a, b, c}, {2, 1, 2}, {2, -1, 2}, 0, 1}},
        {"just outside the long edge", {{a, b, c}, {2.0001f, 1, 2}, {2.0001f, -1, 2}, 0, 1}},
        {"outside", {{a, b, c}, {3, 1, 3}, {3, -1, 3}, 0, 1}},
        {"ends on the plane", {{a, b, c}, {1, 1, 1}, {1, 0, 1}, 0, 1}},
        {"starts on the plane", {{a, b, c}, {1, 0, 1}, {1, -1, 1}, 0, 1}},
        {"parallel to it", {{a, b, c}, {-1, 0, 1}, {5, 0, 1}, 0, 1}},
        {"beyond the closest so far", {{a, b, c}, {1, 1, 1}, {1, -1, 1}, 0, 0.4f}},
        {"just nearer than the closest so far", {{a, b, c}, {1, 1, 1}, {1, -1, 1}, 0, 0.5001f}},
        {"a point, not a triangle", {{a, a, a}, {0, 1, 0}, {0, -1, 0}, 0, 1}},
        {"a line, not a triangle", {{a, b, b}, {1, 1, 0}, {1, -1, 0}, 0, 1}},
        {"steep and long",
         {{{-50, 0.1f, -50}, {50, -0.2f, -50}, {0, 0.3f, 80}},
          {0.3f, 1.2f, 0.7f},
          {0.31f, -0.6f, 0.69f},
          0,
          1}},
    };
    for (const Named& n : cases)
        for (unsigned flags : kFlagSets) {
            Case c = n.c;
            // Replaces the 0 in the row, so the 14 rows give 70 comparisons over the five flag
            // sets.
            c.flags = flags;
            expectSame(c, n.name);
        }
}

TEST(RayTriangle, RandomRaysMatchBullet) {
    // The fixed seed repeats the same rays on each run of one build. Other standard libraries or
    // compilers may draw different ones, since the distributions and the order of argument
    // evaluation are left to them.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> big(-100.0f, 100.0f), small(-2.0f, 2.0f),
        frac(0.0f, 1.2f);
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        Case c;
        // Road-like: wide, nearly flat triangles and short, steep rays through them.
        const btVector3 centre(big(rng), small(rng), big(rng));
        // Corners spread up to 8 sideways but only 0.2 up or down, around a centre that the ray
        // starts 0.6 to 1.4 above.
        for (btVector3& v : c.tri)
            v = centre + btVector3(small(rng) * 4, small(rng) * 0.1f, small(rng) * 4);
        // Swapping two corners reverses the winding. Two and five share no factor, so both
        // windings meet each flag set.
        if (i % 2) std::swap(c.tri[1], c.tri[2]);
        c.from = centre + btVector3(small(rng), 1.0f + small(rng) * 0.2f, small(rng));
        c.to = c.from + btVector3(small(rng) * 0.05f, -1.5f - frac(rng), small(rng) * 0.05f);
        if (i % 5 == 0) std::swap(c.from, c.to);
        if (i % 7 == 0) c.to = c.from + btVector3(big(rng), big(rng), big(rng));  // any ray
        c.flags = kFlagSets[i % std::size(kFlagSets)];
        // Every third ray gets a random limit, which may be above 1 and so lie past the ray's end.
        c.hitFraction = i % 3 ? btScalar(1) : frac(rng);
        expectSame(c, "random");
        // expectSame returns nothing, so Bullet runs once more just to count hits. The answer 0
        // has no effect, as the probe is used for one triangle.
        BulletRay probe(c.from, c.to, c.flags, 0);
        probe.m_hitFraction = c.hitFraction;
        probe.processTriangle(c.tri, 0, 0);
        hits += probe.got.hit;
    }
    // The table is only worth something if many rays hit.
    EXPECT_GT(hits, 2000);
}
