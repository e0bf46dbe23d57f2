// The closest-hit ray cast from the static objects kept near the rays equals the one
// through Bullet's broadphase walk, bit for bit, over road-like meshes with seams,
// bodies, zones, masks and ties.
#include <cstring>
#include <random>

#include "engine/core/transform.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/mesh_collider.h"
#include "physics_fixture.h"

using namespace eng;
using physics_detail::PhysicsWorld;

namespace {

bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A strip of road: a grid of quads, two triangles each, slightly bumpy.
SceneObject* roadTile(const std::string& name, const Vec3& at, float yaw, int n, float cell) {
    auto* o = SceneObject::create(name);
    o->transform().setPosition(at);
    o->transform().setRotation(glm::angleAxis(glm::radians(yaw), Vec3(0, 1, 0)));
    std::vector<Vec3> v;
    std::vector<uint32_t> idx;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            // Heights by the world place (unturned tiles): tiles meeting edge to edge
            // share their seam's corners exactly.
            v.emplace_back(
                float(i) * cell,
                0.05f * std::sin(0.7f * (at.x + float(i) * cell) + 0.3f * (at.z + float(j) * cell)),
                float(j) * cell);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const uint32_t a = uint32_t(i * (n + 1) + j), b = a + 1, c = a + uint32_t(n + 1),
                           d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    auto* m = o->addComponent<MeshCollider>();
    EXPECT_TRUE(m->setTriangles(v, idx));
    return o;
}

}  // namespace

TEST_F(PhysicsTest, NearRaysAnswerAsTheBroadphaseWalk) {
    const int carz = Layers::add("carz");
    // Tiles meeting edge to edge (shared seams), one overlapping and turned, a ground
    // below all, a static box on the road, bodies on both layers and a zone.
    roadTile("RoadA", {0, 0, 0}, 0, 8, 1.5f);
    // The same again in the same place: every ray on it hits both at exactly the same
    // distance, and the one the walk comes to first must win.
    roadTile("RoadA2", {0, 0, 0}, 0, 8, 1.5f);
    roadTile("RoadB", {12, 0, 0}, 0, 8, 1.5f);
    roadTile("RoadC", {6, 0.02f, 6}, 30, 6, 2.0f);
    box("Ground", {0, -2, 0}, {80, 1, 80});
    box("Kerb", {3, 0.2f, 9}, {1, 0.4f, 4});
    box("Kerb2", {3, 0.2f, 9}, {1, 0.4f, 4});
    for (int i = 0; i < 6; ++i) {
        auto* b =
            box("Car" + std::to_string(i), {2.0f + 3.0f * float(i), 1.0f, 4.0f + float(i % 2)},
                {1.6f, 1.0f, 3.5f}, 800.0f);
        if (i % 2) b->setLayer(carz);
    }
    box("Zone", {8, 0.5f, 3}, {3, 2, 3}, 0.0f, true);
    // Some steps: the bodies settle and move, the broadphase sorts its sets.
    steps(30);

    PhysicsWorld& w = *PhysicsWorld::get();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-2.0f, 24.0f), z(-2.0f, 14.0f), u(-1.0f, 1.0f);
    const unsigned masks[] = {Physics::kAllLayers, 1u, 1u << carz};
    int hits = 0, cases = 0;
    auto compare = [&](const Vec3& origin, const Vec3& dir, float len, unsigned mask,
                       bool triggers) {
        RaycastHit fast, walked;
        const bool gotFast = w.closestRay(origin, dir, len, fast, mask, triggers, nullptr, true);
        const bool gotWalked =
            w.closestRay(origin, dir, len, walked, mask, triggers, nullptr, false);
        ++cases;
        ASSERT_EQ(gotFast, gotWalked) << origin.x << " " << origin.z;
        if (!gotFast) return;
        ++hits;
        EXPECT_EQ(fast.collider, walked.collider);
        EXPECT_EQ(fast.rigidbody, walked.rigidbody);
        EXPECT_TRUE(sameBits(fast.distance, walked.distance));
        EXPECT_TRUE(sameBits(fast.point, walked.point));
        EXPECT_TRUE(sameBits(fast.normal, walked.normal));
    };
    for (int i = 0; i < 3000; ++i) {
        // Mostly wheel-like rays straight or nearly down; on seams and grid lines too.
        Vec3 origin(x(rng), 0.8f + 0.3f * u(rng), z(rng));
        if (i % 4 == 1) origin.x = 12.0f;                      // the seam of A and B
        if (i % 4 == 2) origin.z = 1.5f * float(int(z(rng)));  // along a grid line
        Vec3 dir(0.05f * u(rng), -1.0f, 0.05f * u(rng));
        if (i % 9 == 0) dir = Vec3(u(rng), u(rng), u(rng));  // any way
        const float len = i % 5 == 0 ? 100.0f : 1.2f;
        compare(origin, dir, len, masks[i % 3], i % 11 == 0);
    }
    EXPECT_GT(hits, cases / 3);
}
