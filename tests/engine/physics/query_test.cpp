// Ray casts and overlap queries: hits, misses, masks, zones and rotation.
#include "physics_fixture.h"

using namespace eng;

// Puts a few boxes into a fresh physics world and checks what rays, spheres and boxes find there.
// The Queries fixture lines up three objects on the z axis: the zone spans z 1.5 to 2.5, Near 4 to
// 6 and Far 9 to 11, and the expected distances and counts follow from those spans. Queries that
// follow a creation run without a physics step, whereas tests that move something call steps(1)
// first. The last test uses the bare PhysicsTest world, since its rays cross the z axis where Near
// would stand in their way.
class Queries : public PhysicsTest {
  protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        carz = Layers::add("carz");
        near_ = box("Near", {0, 0, 5}, {2, 2, 2});
        far_ = box("Far", {0, 0, 10}, {2, 2, 2});
        far_->setLayer(carz);
        zone = box("Zone", {0, 0, 2}, {2, 2, 1}, 0.0f, true);
    }
    int carz = -1;
    SceneObject *near_ = nullptr, *far_ = nullptr, *zone = nullptr;
};

// One row of the ray table. The expected distance is in world units whatever the length of dir,
// and it is ignored when the row expects a miss.
struct RayCase {
    const char* name;
    Vec3 origin, dir;
    float maxDist;
    const char* mask;  // layer names, "" for all
    bool triggers;
    const char* expected;  // object hit, "" for none
    float distance;
};
// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }
class RayCases : public Queries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayCases, NearestHitObeysDistanceMaskAndZones) {
    const RayCase& c = GetParam();
    unsigned mask = *c.mask ? Layers::mask({c.mask}) : Physics::kAllLayers;
    RaycastHit hit;
    bool got = Physics::raycast(c.origin, c.dir, c.maxDist, hit, mask, c.triggers);
    // A row that expects a miss must leave here: the checks below normalise dir, which has no
    // meaning for the zero direction row.
    if (!*c.expected) {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(hit.collider->sceneObject().name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    // The hit point must lie on the ray at the stated distance. With direction (0, 0, 2) and
    // distance 1.5 that is z = 1.5, not 3.
    EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0.0f,
                1e-3f);
    // Holds because the rays in the table that hit meet a face head on; a slanted ray would need
    // its own expected normal.
    EXPECT_NEAR(glm::dot(hit.normal, -glm::normalize(c.dir)), 1.0f, 1e-3f);
    // The fixture's boxes have mass 0 and so no RigidBody, which a hit reports as null.
    EXPECT_EQ(hit.rigidbody, nullptr);
}
INSTANTIATE_TEST_SUITE_P(
    All, RayCases,
    ::testing::Values(
        RayCase{"HitsNearestSkippingZone", {0, 0, 0}, {0, 0, 1}, 100, "", false, "Near", 4},
        RayCase{"ZoneWhenAsked", {0, 0, 0}, {0, 0, 2}, 100, "", true, "Zone", 1.5f},
        RayCase{"MissesBeyondMaxDistance", {0, 0, 0}, {0, 0, 1}, 3.9f, "", false, "", 0},
        RayCase{"MissesSideways", {0, 0, 0}, {1, 0, 0}, 100, "", false, "", 0},
        RayCase{"MaskSkipsDefaultLayer", {0, 0, 0}, {0, 0, 1}, 100, "carz", false, "Far", 9},
        RayCase{"MaskWithNothingThere", {0, 5, 0}, {0, 0, 1}, 100, "carz", false, "", 0},
        RayCase{"ZeroDirection", {0, 0, 0}, {0, 0, 0}, 100, "", false, "", 0}));

TEST_F(Queries, RaycastAllReturnsEveryHitNearestFirst) {
    std::vector<RaycastHit> hits;
    // Stops the test on a wrong count, because the next lines index the first two hits.
    ASSERT_EQ(Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100, hits), 2);
    EXPECT_EQ(hits[0].collider->sceneObject().name(), "Near");
    EXPECT_EQ(hits[1].collider->sceneObject().name(), "Far");
    // The zone joins in only when triggers are asked for. The vector still holds two hits from the
    // call before, so an answer of 3 rather than 5 shows that they are not counted again.
    EXPECT_EQ(Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100, hits, Physics::kAllLayers, true), 3);
    EXPECT_EQ(Physics::raycastAll({0, 0, 0}, {0, 0, -1}, 100, hits), 0);
}

TEST_F(Queries, RayReportsTheRigidBodyOfADynamicCollider) {
    auto* b = box("Body", {0, 10, 0}, {1, 1, 1}, 1.0f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 20, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(hit.rigidbody, b->getComponent<RigidBody>());
    // The body is 1 high and centred at y = 10, so its top is at 10.5 and the ray from 20 travels
    // 9.5. No step runs, so gravity has not moved it.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

TEST_F(Queries, OverlapSphereFindsCollidersInReachAndMask) {
    std::vector<Collider*> out;
    // The centre is 1.5 from both Near's far face at z = 6 and Far's near face at z = 9, so radius
    // 1 reaches neither and radius 2 reaches both.
    EXPECT_EQ(Physics::overlapSphere({0, 0, 7.5f}, 1.0f, out), 0);
    EXPECT_EQ(Physics::overlapSphere({0, 0, 7.5f}, 2.0f, out), 2);
    EXPECT_EQ(Physics::overlapSphere({0, 0, 7.5f}, 2.0f, out, Layers::mask({"carz"})), 1);
    EXPECT_EQ(out[0]->sceneObject().name(), "Far");
    // The sphere lies wholly inside the zone without touching its surface and must still count.
    // Unlike the ray casts, overlaps include zones unless the last argument turns them off.
    EXPECT_EQ(Physics::overlapSphere({0, 0, 2}, 0.2f, out), 1);  // zones count
    EXPECT_EQ(Physics::overlapSphere({0, 0, 2}, 0.2f, out, Physics::kAllLayers, false), 0);
}

TEST_F(Queries, OverlapBoxIsRotated) {
    std::vector<Collider*> out;
    // A long thin box along x at z = 7.5 misses both boxes; turned 90 degrees it spans them.
    Vec3 he(3.0f, 0.1f, 0.1f);
    EXPECT_EQ(Physics::overlapBox({0, 0, 7.5f}, he, identityQuat(), out), 0);
    // Half extents are given, so the turned box covers z 4.5 to 10.5 and reaches into Near and
    // Far.
    EXPECT_EQ(Physics::overlapBox({0, 0, 7.5f}, he, euler(0, 90, 0), out), 2);
    EXPECT_EQ(
        Physics::overlapBox({0, 0, 7.5f}, he, euler(0, 90, 0), out, Layers::mask({"Default"})), 1);
    EXPECT_EQ(out[0]->sceneObject().name(), "Near");
}

TEST_F(Queries, MovedStaticColliderIsFoundWhereItNowIs) {
    near_->transform().setPosition({50, 0, 0});
    // The step carries the new transform over to the physics world before the ray looks for it.
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({50, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider->sceneObject().name(), "Near");
}

// Short downward rays, like a wheel's, must find a ground box kilometres wide
// wherever they start: cars drive over such boxes off the road.
TEST_F(Queries, ShortRaysFindAHugeGroundBoxEverywhere) {
    // The sides reach 2000 from the centre, so the grid below, which stays within 1900, never
    // comes near an edge. The top is at y = 0.
    box("Ground", {0, -0.5f, 0}, {4000, 1, 4000});
    steps(1);
    int misses = 0, total = 0;
    for (float x = -1900; x <= 1900; x += 97.3f)
        for (float z = -1900; z <= 1900; z += 101.7f) {
            ++total;
            RaycastHit hit;
            // A hit at the wrong distance counts as a miss too. The ray starts 0.6 above the top
            // and is 0.9 long, so it ends only 0.3 below the surface.
            if (!Physics::raycast({x, 0.6f, z}, {0, -1, 0}, 0.9f, hit) ||
                std::fabs(hit.distance - 0.6f) > 0.01f)
                ++misses;
        }
    EXPECT_EQ(misses, 0) << "of " << total;
}

// A static collider moves with whatever moves its transform: its own placement, an
// ancestor's move, turn or scale, or a new parent; queries see it there after a step.
TEST_F(PhysicsTest, StaticColliderFollowsItsAncestorsMoves) {
    SceneObject* root = SceneObject::create("Root");
    SceneObject* mid = SceneObject::create("Mid", root);
    SceneObject* post = box("Post", {0, 0, 0}, {1, 4, 1});
    // With false the post keeps its local placement under the new parent, which the last case
    // relies on: local z = 1 under Other at -30 gives -29.
    post->transform().setParent(&mid->transform(), false);
    SceneObject* other = SceneObject::create("Other");
    other->transform().setPosition({0, 0, -30});
    struct Case {
        const char* what;
        void (*act)(SceneObject& root, SceneObject& mid, SceneObject& post, SceneObject& other);
        float z;  // where the post's centre ends up along the z axis
    };
    // The cases build on each other, so their order matters. Root at 5 and mid at local 3 give 8;
    // the half turn makes that 5 - 3 = 2; scaling mid by 2 puts the post's local 1 at 2 - 2 = 0.
    const Case cases[] = {
        {"root moved",
         [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) {
             r.transform().setPosition({0, 0, 5});
         },
         5},
        {"mid moved",
         [](SceneObject&, SceneObject& m, SceneObject&, SceneObject&) {
             m.transform().setLocalPosition({0, 0, 3});
         },
         8},
        {"root turned half round",
         [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) {
             r.transform().setEulerAngles({0, 180, 0});
         },
         2},
        {"mid scaled",
         [](SceneObject&, SceneObject& m, SceneObject& p, SceneObject&) {
             m.transform().setLocalScale({1, 1, 2});
             p.transform().setLocalPosition({0, 0, 1});
         },
         0},
        {"re-parented",
         [](SceneObject&, SceneObject&, SceneObject& p, SceneObject& o) {
             p.transform().setParent(&o.transform(), false);
         },
         -29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(*root, *mid, *post, *other);
        steps(1);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({10, 0, c.z}, {-1, 0, 0}, 20, hit));
        EXPECT_EQ(hit.collider->sceneObject().name(), "Post");
        // Rays 1.5 to either side must miss, which pins the post to its place. It reaches 0.5 from
        // its centre along z, or 1 while mid is scaled by 2.
        EXPECT_FALSE(Physics::raycast({10, 0, c.z + 1.5f}, {-1, 0, 0}, 20));
        EXPECT_FALSE(Physics::raycast({10, 0, c.z - 1.5f}, {-1, 0, 0}, 20));
    }
}
