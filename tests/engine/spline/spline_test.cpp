// Splines against closed forms: straights and 90-degree arcs, single and grouped.
#include "engine/spline/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/spline/spline_group.h"
#include "engine/spline/spline_module.h"

using namespace eng;

namespace {

constexpr float kR = 50.0f;
constexpr float kArcLen = kPi * kR / 2.0f;

class SplineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clearKept();
        Engine::shutdown();
        Engine::init();
        spline::install();
    }
    void TearDown() override { Engine::shutdown(); }

    // A road block: control points "CP000".. beside a "spline" child, as the road models have them.
    static Spline* block(const char* name, const std::vector<Vec3>& pts,
                         const Vec3& pos = Vec3(0.0f), float yaw = 0.0f,
                         const std::vector<float>& pointYaws = {}) {
        SceneObject* b = SceneObject::create(name);
        b->transform().setPositionAndRotation(pos, euler(0, yaw, 0));
        for (size_t i = 0; i < pts.size(); ++i) {
            char n[24];
            std::snprintf(n, sizeof n, "CP%03zu", i);
            SceneObject* cp = SceneObject::create(n, b);
            cp->transform().setLocalPosition(pts[i]);
            if (i < pointYaws.size()) cp->transform().setLocalRotation(euler(0, pointYaws[i], 0));
        }
        SceneObject* s = SceneObject::create("spline", b);
        return s->addComponent<Spline>();
    }
    static Spline* straight(const char* name, const Vec3& pos = Vec3(0.0f), float yaw = 0.0f) {
        return block(name, {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}}, pos, yaw);
    }
    // A "Track" group of the members given, in that order, built.
    static SplineGroup* track(std::initializer_list<Spline*> members) {
        SplineGroup* g = SceneObject::create("Track")->addComponent<SplineGroup>();
        for (Spline* m : members) g->append(m);
        g->refresh();
        return g;
    }
    // Quarter circle turning left (toward -x), centre at (-R, 0, 0), four points
    // 30 degrees apart like a turn block, end tangents from the point rotations.
    static Spline* leftArc(const char* name, const Vec3& pos = Vec3(0.0f), float yaw = 0.0f) {
        std::vector<Vec3> pts;
        std::vector<float> yaws;
        for (int i = 0; i <= 3; ++i) {
            float a = static_cast<float>(i) * 30.0f * kDeg2Rad;
            pts.push_back(arcPoint(a, kR));
            yaws.push_back(-30.0f * static_cast<float>(i));
        }
        Spline* s = block(name, pts, pos, yaw, yaws);
        s->useEndRotations = true;
        return s;
    }
    static Vec3 arcPoint(float a, float radius) {
        return Vec3(-kR + radius * std::cos(a), 0.0f, radius * std::sin(a));
    }
};

void expectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(SplineTest, StraightMatchesLineInWorldSpace) {
    // Block moved and turned 90 degrees right: the road runs along +x from (10, 2, 5).
    Spline* s = straight("Block", {10, 2, 5}, 90.0f);
    EXPECT_NEAR(s->length(), 100.0f, 1e-3f);
    EXPECT_EQ(s->pointCount(), 3u);
    expectNear(s->positionAt(0.0f), {10, 2, 5}, 1e-3f);
    expectNear(s->positionAt(0.37f), {47, 2, 5}, 1e-2f);
    expectNear(s->positionAt(1.0f), {110, 2, 5}, 1e-3f);
    expectNear(s->tangentAt(0.6f), {1, 0, 0}, 1e-4f);
    EXPECT_NEAR(s->nearestFraction({35, 9, -4}), 0.25f, 1e-4f);
    EXPECT_NEAR(s->nearestFraction({-50, 0, 0}), 0.0f, 1e-6f);
    EXPECT_NEAR(s->nearestFraction({500, 0, 0}), 1.0f, 1e-6f);
    Quat q = s->orientationAt(0.5f);
    expectNear(q * vec3::forward, {1, 0, 0}, 1e-4f);
    expectNear(q * vec3::up, {0, 1, 0}, 1e-4f);
}

TEST_F(SplineTest, QuarterArcMatchesCircle) {
    Spline* s = leftArc("Turn");
    EXPECT_NEAR(s->length(), kArcLen, kArcLen * 1e-3f);
    for (float deg : {0.0f, 10.0f, 45.0f, 70.0f, 90.0f}) {
        SCOPED_TRACE(deg);
        float a = deg * kDeg2Rad, f = deg / 90.0f;
        expectNear(s->positionAt(f), arcPoint(a, kR), 0.1f);
        // The tangent of a left turn: (-sin a, 0, cos a).
        expectNear(s->tangentAt(f), {-std::sin(a), 0, std::cos(a)}, 5e-3f);
        // Points off the road on both sides project back to the same angle.
        EXPECT_NEAR(s->nearestFraction(arcPoint(a, kR + 6.0f) + Vec3(0, 1, 0)), f, 2e-3f);
        EXPECT_NEAR(s->nearestFraction(arcPoint(a, kR - 6.0f)), f, 2e-3f);
    }
}

TEST_F(SplineTest, EndRotationTurnedRoundStillLeadsAlongTheRoad) {
    // Points of a turn placed through a parent turned round: their +z faces backwards.
    Spline* s =
        block("Turn", {{0, 0, 0}, {0, 0, 40}, {0, 0, 80}}, {}, 0.0f, {180.0f, 0.0f, 180.0f});
    s->useEndRotations = true;
    expectNear(s->tangentAt(0.0f), {0, 0, 1}, 1e-4f);
    expectNear(s->tangentAt(1.0f), {0, 0, 1}, 1e-4f);
    EXPECT_NEAR(s->length(), 80.0f, 1e-3f);
}

// Distances are looked up in the table from a guess at the row: it must be the
// row a binary search finds, on rows spaced very unevenly, at every row's own
// distance and just either side of it.
TEST(SplineCurveTable, DistanceLookupFindsTheRowABinarySearchFinds) {
    const Vec3 pts[] = {{0, 0, 0},        {0, 0, 1},     {3, 0, 40},
                        {3.2f, 0, 40.5f}, {-20, 2, 140}, {-21, 2, 141}};
    SplineCurve c;
    c.build(pts, std::size(pts), 0.7f);
    const auto& rows = c.samples();
    ASSERT_GT(rows.size(), 100u);
    auto expected = [&](float s) {
        auto it = std::upper_bound(rows.begin(), rows.end(), s,
                                   [](float v, const SplineCurve::Sample& r) { return v < r.s; });
        size_t r =
            std::clamp<size_t>(static_cast<size_t>(it - rows.begin()), 1, rows.size() - 1) - 1;
        const auto& a = rows[r];
        const auto& b = rows[r + 1];
        const float span = b.s - a.s;
        const float f = span > 1e-9f ? (s - a.s) / span : 0.0f;
        return c.point(a.u + f * (b.u - a.u));
    };
    auto bits = [](const Vec3& v) {
        return std::array<uint32_t, 3>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                                       std::bit_cast<uint32_t>(v.z)};
    };
    std::vector<float> at;
    for (const auto& r : rows)
        for (float s : {r.s, std::nextafter(r.s, -1.0f), std::nextafter(r.s, 1e9f), r.s + 0.3f})
            if (s > 0.0f && s < c.length()) at.push_back(s);
    for (float s : at) {
        SCOPED_TRACE(s);
        ASSERT_EQ(bits(c.positionAtDistance(s)), bits(expected(s)));
    }
}

TEST_F(SplineTest, FractionsOutsideRangeClampToEnds) {
    Spline* s = straight("Block");
    expectNear(s->positionAt(-0.5f), {0, 0, 0}, 1e-4f);
    expectNear(s->positionAt(7.0f), {0, 0, 100}, 1e-4f);
    expectNear(s->tangentAt(-1.0f), {0, 0, 1}, 1e-4f);
}

TEST_F(SplineTest, CurveIsSmoothAtInnerPoints) {
    // Uneven spacing and a bend: tangents on both sides of each point agree.
    Spline* s = block("Bent", {{0, 0, 0}, {2, 0, 10}, {15, 0, 30}, {15, 3, 90}});
    const SplineCurve& c = s->curve();
    for (float u : {1.0f, 2.0f}) {
        Vec3 before = glm::normalize(c.derivative(u - 1e-4f));
        Vec3 after = glm::normalize(c.derivative(u + 1e-4f));
        EXPECT_GT(glm::dot(before, after), 0.99999f) << u;
    }
}

TEST_F(SplineTest, RefreshFollowsMovedBlock) {
    Spline* s = straight("Block");
    EXPECT_NEAR(s->positionAt(0.5f).x, 0.0f, 1e-4f);
    s->sceneObject().parent()->transform().setPosition({20, 0, 0});
    s->refresh();
    expectNear(s->positionAt(0.5f), {20, 0, 50}, 1e-3f);
}

TEST_F(SplineTest, ControlPointRules) {
    // Named points in the stored field win; children in order are the fallback.
    SceneObject* a = SceneObject::create("A");
    for (auto [n, z] : {std::pair{"end", 30.0f}, {"start", 0.0f}}) {
        SceneObject* p = SceneObject::create(n, a);
        p->transform().setLocalPosition({0, 0, z});
    }
    Spline* named = a->addComponent<Spline>();
    named->pointNames = {"start", "end"};
    expectNear(named->positionAt(0.0f), {0, 0, 0}, 1e-4f);
    Spline* byChildren = SceneObject::create("B")->addComponent<Spline>();
    SceneObject::create("q", &byChildren->sceneObject())->transform().setLocalPosition({0, 0, 30});
    SceneObject::create("r", &byChildren->sceneObject())->transform().setLocalPosition({0, 0, 10});
    expectNear(byChildren->positionAt(0.0f), {0, 0, 30}, 1e-4f);
    EXPECT_NEAR(byChildren->length(), 20.0f, 1e-4f);

    Spline* none = SceneObject::create("Lonely")->addComponent<Spline>();
    EXPECT_EQ(none->length(), 0.0f);
    EXPECT_EQ(none->nearestFraction({1, 2, 3}), 0.0f);
    EXPECT_TRUE(Log::contains("[spline] \"Lonely\" has fewer than two control points"));
}

TEST_F(SplineTest, GroupFractionsAcrossMembersAfterAppendAndRemove) {
    // Straight along +z, then a left quarter turn, then a straight along -x.
    Spline* s1 = straight("S1");
    Spline* arc = leftArc("Turn", {0, 0, 100});
    Spline* s2 = straight("S2", {-kR, 0, 100 + kR}, -90.0f);
    SplineGroup* g = track({s1, arc, s2});
    const float total = 200.0f + kArcLen;
    ASSERT_NEAR(g->length(), total, 0.1f);
    EXPECT_EQ(g->members().size(), 3u);

    struct Case {
        float metres;
        Vec3 pos;
        Vec3 tangent;
    };
    const Case cases[] = {
        {0.0f, {0, 0, 0}, {0, 0, 1}},
        {60.0f, {0, 0, 60}, {0, 0, 1}},
        {100.0f + kArcLen / 2, Vec3(0, 0, 100) + arcPoint(kPi / 4, kR),
         glm::normalize(Vec3(-1, 0, 1))},
        {100.0f + kArcLen + 30.0f, {-kR - 30.0f, 0, 100 + kR}, {-1, 0, 0}},
        {total, {-kR - 100.0f, 0, 100 + kR}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        float f = c.metres / total;
        expectNear(g->positionAt(f), c.pos, 0.1f);
        expectNear(g->tangentAt(f), c.tangent, 5e-3f);
        EXPECT_NEAR(g->nearestFraction(c.pos + Vec3(0, 1.5f, 0)) * total, c.metres, 0.1f);
        expectNear(g->orientationAt(f) * vec3::forward, c.tangent, 5e-3f);
    }

    // Dropping the oldest block re-bases every fraction on the rest of the chain.
    EXPECT_TRUE(g->remove(s1));
    EXPECT_FALSE(g->remove(s1));
    g->refresh();
    const float rest = 100.0f + kArcLen;
    EXPECT_NEAR(g->length(), rest, 0.1f);
    Vec3 onS2{-kR - 30.0f, 0, 100 + kR};
    EXPECT_NEAR(g->nearestFraction(onS2), (kArcLen + 30.0f) / rest, 1e-3f);
    expectNear(g->positionAt(0.0f), {0, 0, 100}, 1e-3f);

    // The freed block goes to the front, moved to the chain's end; order is append order.
    s1->sceneObject().parent()->transform().setPositionAndRotation({-kR - 100.0f, 0, 100 + kR},
                                                                   euler(0, -90, 0));
    g->append(s1);
    g->append(s1);  // a second append is ignored
    g->refresh();
    ASSERT_EQ(g->members().size(), 3u);
    EXPECT_EQ(g->members().back(), s1);
    EXPECT_NEAR(g->length(), total, 0.1f);
    EXPECT_NEAR(g->nearestFraction({-kR - 150.0f, 0, 100 + kR}), (rest + 50.0f) / total, 1e-3f);
    expectNear(g->positionAt(1.0f), {-kR - 200.0f, 0, 100 + kR}, 1e-3f);
    expectNear(g->positionAt(2.0f), {-kR - 200.0f, 0, 100 + kR}, 1e-3f);
    expectNear(g->positionAt(-1.0f), {0, 0, 100}, 1e-3f);
}

// The nearest-point search skips rows by bounding spheres: it must find the
// same point as a scan of every row of every member, anywhere around the road.
TEST_F(SplineTest, NearestFractionMatchesAFullScanAroundAWindingRoad) {
    // Straight, left turn, straight, and a second left turn that comes back
    // alongside the first straight, so that members' spheres overlap.
    Spline* s1 = straight("S1");
    Spline* arc = leftArc("Turn", {0, 0, 100});
    Spline* s2 = straight("S2", {-kR, 0, 100 + kR}, -90.0f);
    Spline* back = leftArc("Back", {-kR - 100.0f, 0, 100 + kR}, -90.0f);
    SplineGroup* g = SceneObject::create("Track")->addComponent<SplineGroup>();
    for (Spline* s : {s1, arc, s2, back}) g->append(s);
    g->refresh();
    const float total = g->length();

    // Every answer a scan of all rows allows: the refined point of each row at
    // the least distance (a joint's row belongs to two members, both may win).
    auto fullScan = [&](const Vec3& p) {
        float best = INFINITY;
        for (Spline* m : g->members())
            for (const auto& row : m->curve().samples())
                best = std::min(best, glm::dot(row.pos - p, row.pos - p));
        std::vector<float> answers;
        float start = 0.0f;
        for (Spline* m : g->members()) {
            const SplineCurve& c = m->curve();
            for (size_t r = 0; r < c.samples().size(); ++r)
                if (glm::dot(c.samples()[r].pos - p, c.samples()[r].pos - p) == best)
                    answers.push_back(start + c.refineNearest(p, r));
            start += c.length();
        }
        return answers;
    };
    for (float x = -260.0f; x <= 60.0f; x += 7.3f)
        for (float z = -40.0f; z <= 230.0f; z += 6.1f)
            for (float y : {0.0f, 4.0f}) {
                const Vec3 p(x, y, z);
                const float found = g->nearestFraction(p) * total;
                float miss = INFINITY;
                for (float metres : fullScan(p)) miss = std::min(miss, std::fabs(found - metres));
                ASSERT_LT(miss, 1e-3f) << "at " << x << ", " << y << ", " << z;
            }
}

// A query started from an earlier answer (a car a step further on) must land
// on the very same point as the search from nothing, whatever the hint says:
// followed along the road, stale after a jump, pointing at rows that do not
// exist or at a member that has moved or left the group.
TEST_F(SplineTest, NearestFractionFromAHintIsTheSameAnswerBitForBit) {
    Spline* s1 = straight("S1");
    Spline* arc = leftArc("Turn", {0, 0, 100});
    Spline* s2 = straight("S2", {-kR, 0, 100 + kR}, -90.0f);
    Spline* back = leftArc("Back", {-kR - 100.0f, 0, 100 + kR}, -90.0f);
    Spline* outsider = straight("Elsewhere", {500, 0, 0});
    SplineGroup* g = SceneObject::create("Track")->addComponent<SplineGroup>();
    for (Spline* s : {s1, arc, s2, back}) g->append(s);
    g->refresh();

    auto same = [&](const Vec3& p, SplineGroup::NearestHint& hint) {
        const float plain = g->nearestFraction(p);
        const float hinted = g->nearestFraction(p, hint);
        ASSERT_EQ(std::bit_cast<uint32_t>(hinted), std::bit_cast<uint32_t>(plain))
            << "at " << p.x << ", " << p.y << ", " << p.z;
    };
    const float total = g->length();
    std::vector<Vec3> drive;  // along the road in a lane, and back in the other
    for (float lane : {-3.5f, 3.5f, 0.0f, 9.0f})
        for (float m = -20.0f; m <= total + 20.0f; m += 0.7f) {
            const float f = (lane > 0.0f ? total - m : m) / total;
            const Vec3 right = glm::cross(g->tangentAt(f), vec3::up);
            drive.push_back(g->positionAt(f) + lane * right + Vec3(0, 0.4f, 0));
        }
    const Vec3 joints[] = {{0, 0, 100}, {-kR, 0, 100 + kR}, {-kR - 100.0f, 0, 100 + kR}};
    const SplineGroup::NearestHint fixed[] = {
        {}, {s2, 2, 1u << 30}, {back, 0, 5}, {arc, 99, 3}, {outsider, 1, 2},
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        SplineGroup::NearestHint carried;
        for (const Vec3& p : drive) same(p, carried);
        for (float x = -260.0f; x <= 60.0f; x += 7.3f)
            for (float z = -40.0f; z <= 230.0f; z += 6.1f) {
                const Vec3 p(x, 2.0f, z);
                same(p, carried);
                for (SplineGroup::NearestHint h : fixed) same(p, h);
            }
        for (const Vec3& j : joints)
            for (const Vec3& off : {Vec3(0.0f), Vec3(0, 3, 0), Vec3(0.25f, 0, 0.25f)}) {
                for (SplineGroup::NearestHint h : fixed) same(j + off, h);
                same(j + off, carried);
            }
        for (SplineGroup::NearestHint h : fixed) {
            same({1e30f, 0, 0}, h);
            same({NAN, 0, 0}, h);
        }
        // The first block moves to the far end: every member's index shifts.
        ASSERT_TRUE(g->remove(s1));
        s1->sceneObject().parent()->transform().setPositionAndRotation({-kR - 100.0f, 0, 100 + kR},
                                                                       euler(0, 90, 0));
        g->append(s1);
        g->refresh();
    }
}

// A hint also lists the rows around its answer, and the queries that follow
// near it search only those: the answer must stay the full search's whether
// the car crawls, stands, steps sideways or turns back, near a joint or not,
// when the hint was made in another group holding the same splines, and when
// a block is moved beside the car after the list was made.
TEST_F(SplineTest, RowsListedInAHintGiveTheFullSearchAnswer) {
    Spline* s1 = straight("S1");
    Spline* arc = leftArc("Turn", {0, 0, 100});
    Spline* s2 = straight("S2", {-kR, 0, 100 + kR}, -90.0f);
    Spline* visitor = straight("Visitor", {400, 0, 0});
    SplineGroup* g = track({s1, arc, s2, visitor});
    SplineGroup* other = track({arc, s2});

    auto same = [](SplineGroup* grp, const Vec3& p, SplineGroup::NearestHint& hint) {
        const float plain = grp->nearestFraction(p);
        const float hinted = grp->nearestFraction(p, hint);
        ASSERT_EQ(std::bit_cast<uint32_t>(hinted), std::bit_cast<uint32_t>(plain))
            << "at " << p.x << ", " << p.y << ", " << p.z;
    };
    const float road = g->length() - visitor->curve().length();
    auto at = [&](float metres, float lane) {
        const float f = metres / g->length();
        return g->positionAt(f) + lane * glm::cross(g->tangentAt(f), vec3::up);
    };
    for (float step : {0.05f, 0.7f, 1.9f, 4.5f})
        for (float lane : {-7.5f, -2.5f, 0.0f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " lane " << lane);
            SplineGroup::NearestHint hint;
            for (float m = 0.0f; m <= road; m += step) same(g, at(m, lane), hint);
            for (int i = 0; i < 5; ++i) same(g, at(road, lane), hint);  // standing
            for (float m = road; m >= 0.0f; m -= step) same(g, at(m, lane), hint);
        }
    // Sideways across the road and its joints, and between the two groups.
    for (float m : {50.0f, 99.0f, 100.0f, 101.5f, 100.0f + kArcLen, 180.0f}) {
        SplineGroup::NearestHint hint;
        for (float lane = -12.0f; lane <= 12.0f; lane += 0.3f) {
            same(g, at(m, lane), hint);
            same(other, at(m, lane), hint);
        }
    }
    // The visitor block comes to run a metre beside the car: its rows were not
    // listed, and the next step must find them. Then the first block moves in
    // nearer still, and the group is refreshed.
    SplineGroup::NearestHint hint;
    for (float z : {39.8f, 40.0f}) same(g, {6.0f, 0.0f, z}, hint);  // the second lists rows
    visitor->sceneObject().parent()->transform().setPosition({7.0f, 0.0f, 0.0f});
    visitor->refresh();
    same(g, {6.05f, 0.0f, 40.1f}, hint);
    EXPECT_NEAR(g->nearestFraction({6.05f, 0.0f, 40.1f}, hint) * g->length(), road + 40.1f, 0.01f);
    same(g, {6.1f, 0.0f, 40.2f}, hint);
    s1->sceneObject().parent()->transform().setPosition({6.5f, 0.0f, 0.0f});
    g->refresh();
    same(g, {6.15f, 0.0f, 40.3f}, hint);
    EXPECT_NEAR(g->nearestFraction({6.15f, 0.0f, 40.3f}, hint) * g->length(), 40.3f, 0.01f);
}

TEST_F(SplineTest, MemberRebuiltOnItsOwnIsFoundWhereItIsNow) {
    Spline* s1 = straight("S1");
    Spline* s2 = straight("S2", {0, 0, 100});
    SplineGroup* g = track({s1, s2});
    // The second block goes behind the first; only its own spline is rebuilt.
    s2->sceneObject().parent()->transform().setPosition({0, 0, -300});
    s2->refresh();
    EXPECT_NEAR(g->nearestFraction({0, 0, -250}) * g->length(), 150.0f, 0.1f);
    expectNear(g->positionAt(0.75f), {0, 0, -250}, 0.1f);
}

TEST_F(SplineTest, EmptyGroupAnswersSafeValues) {
    SplineGroup* g = SceneObject::create("Track")->addComponent<SplineGroup>();
    g->refresh();
    EXPECT_EQ(g->length(), 0.0f);
    EXPECT_EQ(g->nearestFraction({1, 2, 3}), 0.0f);
    expectNear(g->positionAt(0.5f), {0, 0, 0}, 0.0f);
    expectNear(g->tangentAt(0.5f), {0, 0, 1}, 0.0f);
}

TEST_F(SplineTest, ChangedMemberListRefreshesOnQuery) {
    SplineGroup* g = SceneObject::create("Track")->addComponent<SplineGroup>();
    g->append(straight("S1"));
    EXPECT_NEAR(g->length(), 100.0f, 1e-3f);
    g->append(straight("S2", {0, 0, 100}));
    EXPECT_NEAR(g->nearestFraction({0, 0, 150}), 0.75f, 1e-4f);
}

TEST_F(SplineTest, DestroyedMemberLeavesGroup) {
    Spline* s1 = straight("S1");
    Spline* s2 = straight("S2", {0, 0, 100});
    SplineGroup* g = track({s1, s2});
    SceneObject::destroy(s1->sceneObject().parent());
    World::get().flushDestroyed();
    ASSERT_EQ(g->members().size(), 1u);
    EXPECT_EQ(g->members()[0], s2);
    EXPECT_NEAR(g->length(), 100.0f, 1e-3f);
    expectNear(g->positionAt(0.0f), {0, 0, 100}, 1e-3f);
}

TEST_F(SplineTest, ReadFromJsonModel) {
    using nlohmann::json;
    auto pt = [](const char* n, float z) { return json{{"name", n}, {"position", {0, 0, z}}}; };
    json blockDesc = {
        {"name", "Road"},
        {"position", {5, 0, 0}},
        {"children",
         {pt("CP000", 0),
          pt("CP001", 40),
          pt("CP002", 80),
          {{"name", "spline"}, {"components", {{{"type", "Spline"}, {"sampleSpacing", 2.0}}}}}}}};
    SceneObject* road = buildObject(blockDesc, nullptr);
    ASSERT_NE(road, nullptr);
    road->wakeTree();
    SceneObject* track = buildObject(
        json{{"name", "Track"}, {"components", {{{"type", "SplineGroup"}, {"members", {"Road"}}}}}},
        nullptr);
    track->wakeTree();
    auto* g = track->getComponent<SplineGroup>();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->members().size(), 1u);
    EXPECT_EQ(g->members()[0]->sampleSpacing, 2.0f);
    EXPECT_NEAR(g->length(), 80.0f, 1e-3f);
    EXPECT_NEAR(g->nearestFraction({5, 0, 20}), 0.25f, 1e-4f);

    // A copy keeps the stored settings and builds its own curve.
    SceneObject* copy = instantiate(*road);
    auto* cs = copy->getComponentInChildren<Spline>(true);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->sampleSpacing, 2.0f);
    EXPECT_NEAR(cs->length(), 80.0f, 1e-3f);
}

}  // namespace
