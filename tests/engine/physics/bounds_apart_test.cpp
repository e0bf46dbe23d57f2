// The broadphase-bounds shortcut of a one-child body against a road mesh: wherever it
// says apart, the child's own bounds test must fail too, so that skipping that test
// leaves every pair as it was. Poses far from the origin and just past the mesh's
// edges, where rounding is largest and the boxes closest.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/physics/detail/physics_world.h"

using eng::physics_detail::broadphaseBoundsApart;

namespace {

// A road block's surface: a 20 m x 50 m grid with a gentle crown and kerbs.
struct RoadMesh {
    std::vector<btVector3> verts;
    std::vector<int> idx;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    RoadMesh() {
        const int nx = 8, nz = 20;
        for (int z = 0; z <= nz; ++z)
            for (int x = 0; x <= nx; ++x) {
                const float fx = -10.0f + 20.0f * float(x) / nx;
                const float y = (x == 0 || x == nx) ? 0.15f : 0.1f - 0.001f * fx * fx;
                verts.emplace_back(fx, y, 50.0f * float(z) / nz);
            }
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                const int a = z * (nx + 1) + x, b = a + 1, c = a + nx + 1, d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        array = std::make_unique<btTriangleIndexVertexArray>(
            int(idx.size() / 3), idx.data(), 3 * int(sizeof(int)), int(verts.size()),
            &verts[0].m_floats[0], int(sizeof(btVector3)));
        shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
    }
};

struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
};

// The test the shortcut stands in for: the child's box against the other's, both
// in their world transforms, as the single-child algorithm forms them.
bool childBoundsMeet(const btCompoundShape& compound, const btTransform& body,
                     const btCollisionShape& other, const btTransform& otherPose) {
    btVector3 lo0, hi0, lo1, hi1;
    compound.getChildShape(0)->getAabb(body * compound.getChildTransform(0), lo0, hi0);
    other.getAabb(otherPose, lo1, hi1);
    return TestAabbAgainstAabb2(lo0, hi0, lo1, hi1);
}

TEST(BroadphaseBoundsApart, ApartOnlyWhereTheChildsBoundsTestFails) {
    RoadMesh road;
    btBoxShape box(btVector3(0.9f, 0.45f, 2.1f));
    btCompoundShape compound(false, 1);
    compound.addChildShape(btTransform(btQuaternion(0.0f, 0.02f, 0.0f), btVector3(0, 0.55f, 0.1f)),
                           &box);
    std::mt19937 rng(18);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int cases = 0, apart = 0, meet = 0, closeApart = 0;
    for (const btVector3 origin : {btVector3(0, 0, 0), btVector3(2900.0f, 35.0f, -1800.0f),
                                   btVector3(-4100.0f, -2.0f, 3900.0f)}) {
        World w;
        btCollisionObject mesh, car;
        mesh.setCollisionShape(road.shape.get());
        mesh.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        const btTransform meshPose(btQuaternion(btVector3(0, 1, 0), 0.6f), origin);
        mesh.setWorldTransform(meshPose);
        car.setCollisionShape(&compound);
        car.setCollisionFlags(0);  // a moving object, not a static one
        w.world.addCollisionObject(&mesh);
        w.world.addCollisionObject(&car);
        btVector3 meshLo, meshHi;
        road.shape->getAabb(meshPose, meshLo, meshHi);
        for (int i = 0; i < 4000; ++i) {
            // Near a face of the mesh's box, a few centimetres either side of it.
            const int axis = i % 3;
            const bool high = (i / 3) % 2;
            btVector3 at = 0.5f * (meshLo + meshHi) +
                           btVector3(unit(rng), unit(rng), unit(rng)) * 0.5f * (meshHi - meshLo);
            const btQuaternion q(btVector3(unit(rng), 1.0f, unit(rng)).normalized(),
                                 3.14159f * unit(rng));
            const btTransform pose(q, at);
            btVector3 lo, hi;
            compound.getChildShape(0)->getAabb(pose * compound.getChildTransform(0), lo, hi);
            const float gap = 0.05f + 0.1f * unit(rng);
            if (high)
                at[axis] += meshHi[axis] - lo[axis] + gap;
            else
                at[axis] += meshLo[axis] - hi[axis] - gap;
            car.setWorldTransform(btTransform(q, at));
            w.world.updateAabbs();

            btCollisionObjectWrapper carWrap(nullptr, &compound, &car, car.getWorldTransform(), -1,
                                             -1);
            btCollisionObjectWrapper meshWrap(nullptr, road.shape.get(), &mesh,
                                              mesh.getWorldTransform(), -1, -1);
            const bool shortcut = broadphaseBoundsApart(&carWrap, &meshWrap, 0.0f);
            const bool exact =
                childBoundsMeet(compound, car.getWorldTransform(), *road.shape, meshPose);
            ++cases;
            if (shortcut) {
                ++apart;
                EXPECT_FALSE(exact)
                    << "pose " << i << " at " << at.x() << " " << at.y() << " " << at.z();
                if (gap < 0.05f) ++closeApart;
            }
            if (exact) ++meet;
        }
        w.world.removeCollisionObject(&car);
        w.world.removeCollisionObject(&mesh);
    }
    // Both answers occur, and the shortcut takes pairs only a few centimetres apart.
    EXPECT_GT(apart, cases / 10);
    EXPECT_GT(meet, cases / 10);
    EXPECT_GT(closeApart, 0);
}

TEST(BroadphaseBoundsApart, SaysNothingWhereTheBoundsMayNotStandForTheShapes) {
    RoadMesh road;
    btBoxShape box(btVector3(0.9f, 0.45f, 2.1f));
    btCompoundShape compound(false, 1);
    compound.addChildShape(btTransform::getIdentity(), &box);
    World w;
    btCollisionObject mesh, car;
    mesh.setCollisionShape(road.shape.get());
    mesh.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    car.setCollisionShape(&compound);
    car.setCollisionFlags(0);
    car.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 30, 0)));
    w.world.addCollisionObject(&mesh);
    w.world.addCollisionObject(&car);
    w.world.updateAabbs();
    btCollisionObjectWrapper carWrap(nullptr, &compound, &car, car.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper meshWrap(nullptr, road.shape.get(), &mesh, mesh.getWorldTransform(),
                                      -1, -1);
    ASSERT_TRUE(broadphaseBoundsApart(&carWrap, &meshWrap, 0.0f));

    // A distance query grows the boxes beyond the broadphase's padding.
    EXPECT_FALSE(broadphaseBoundsApart(&carWrap, &meshWrap, 0.5f));
    // A child's wrapper: its pose and shape are not the object's.
    btCollisionObjectWrapper child(&carWrap, &box, &car, car.getWorldTransform(), -1, 0);
    EXPECT_FALSE(broadphaseBoundsApart(&child, &meshWrap, 0.0f));
    // A pose other than the object's own.
    const btTransform elsewhere(btQuaternion::getIdentity(), btVector3(0, 0.2f, 5));
    btCollisionObjectWrapper moved(nullptr, &compound, &car, elsewhere, -1, -1);
    EXPECT_FALSE(broadphaseBoundsApart(&moved, &meshWrap, 0.0f));
    // A sleeping body's bounds are not redone each step.
    car.setActivationState(ISLAND_SLEEPING);
    EXPECT_FALSE(broadphaseBoundsApart(&carWrap, &meshWrap, 0.0f));
    w.world.removeCollisionObject(&car);
    w.world.removeCollisionObject(&mesh);
}

}  // namespace
