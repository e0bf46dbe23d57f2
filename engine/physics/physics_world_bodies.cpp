// The Bullet world: adding, removing and rebuilding bodies and colliders.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/detail/physics_world_util.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/wheel_collider.h"

namespace eng::physics_detail {

namespace {

// Keeps the child shape of a mesh alive with its data.
struct OwnedTriangleMesh : btTriangleIndexVertexArray {
    // The base class stores raw pointers into these two vectors, not copies, so they must not grow
    // or be freed while a shape uses the mesh.
    std::vector<float> verts;
    std::vector<int> idx;
};

// Takes the largest component by magnitude, so the sign is dropped: (-3, 2, 1) gives 3.
float absMax(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// A static triangle mesh over the given (already scaled) vertices.
std::unique_ptr<OwnedTriangleMesh> makeTriangleMesh(const std::vector<Vec3>& v,
                                                    const std::vector<uint32_t>& idx) {
    // On the heap because the Bullet shape built from it keeps its raw address; handing the
    // unique_ptr to the collider later does not move the object.
    auto mesh = std::make_unique<OwnedTriangleMesh>();
    mesh->verts.reserve(v.size() * 3);
    for (auto& q : v) mesh->verts.insert(mesh->verts.end(), {q.x, q.y, q.z});
    for (uint32_t i : idx) mesh->idx.push_back(static_cast<int>(i));
    // Both vectors are complete before their data() is taken, as a later push_back could move the
    // storage. Three indices make a triangle, and the coordinates are tightly packed floats.
    btIndexedMesh im;
    im.m_numTriangles = static_cast<int>(mesh->idx.size() / 3);
    im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->idx.data());
    im.m_triangleIndexStride = 3 * sizeof(int);
    im.m_numVertices = static_cast<int>(v.size());
    im.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->verts.data());
    im.m_vertexStride = 3 * sizeof(float);
    im.m_indexType = PHY_INTEGER;
    im.m_vertexType = PHY_FLOAT;
    mesh->addIndexedMesh(im, PHY_INTEGER);
    return mesh;
}

// The twelve triangles of a box with half extents `he` around `c`.
void boxTriangles(const Vec3& c, const Vec3& he, std::vector<Vec3>& v, std::vector<uint32_t>& idx) {
    // The corner number holds the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
    // 101) is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        v.push_back(c + Vec3(i & 1 ? he.x : -he.x, i & 2 ? he.y : -he.y, i & 4 ? he.z : -he.z));
    // Each quad is wound so that its normal points out of the box. The indices count from zero, so
    // `v` must be empty on entry.
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Splits a quad along its first diagonal: {0, 2, 3, 1} becomes 0-2-3 and 0-3-1.
    for (auto& f : faces) idx.insert(idx.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
}

// Bullet's convex ray test loses short rays against boxes hundreds of metres
// wide (wheel rays miss the ground); static boxes that large become triangles.
constexpr float kLargeStaticBox = 25.0f;  // half extent, metres

}  // namespace

// ---------------------------------------------------------------- structure

void PhysicsWorld::addCollider(Collider& c) {
    // Adding a registered collider again does nothing. One that was switched off is taken back
    // through unpark() when its kept object still fits; otherwise a new record is made here, and
    // its shape and object wait for flush().
    if (c.mImpl) return;
    if (unpark(c)) return;
    c.mImpl = new ColliderImpl();
    c.mImpl->serial = mNextSerial++;
    mColliders.push_back(&c);
    c.mImpl->attached = resolveBody(c);
    mWatchedDirty = true;
    mStructureDirty = true;
}

// Takes a collider out in one of two ways: parked, its record moves to mParked with object and
// shape intact; otherwise its object, shape and record are destroyed. Either way mImpl ends up
// null and its pairs are dropped.
void PhysicsWorld::removeCollider(Collider& c, bool park) {
    // With no live record, the collider may still have a parked one, which is freed here.
    if (!c.mImpl) {
        forgetParked(c);
        return;
    }
    mWatchedDirty = true;
    ColliderImpl* ci = c.mImpl;
    // Parking needs a finished object whose shape is up to date. A solid collider on a body has no
    // object of its own, being a child of the body's compound, so it takes the full removal below.
    if (park && ci->object && !ci->dirty && (!ci->attached || c.isTrigger())) {
        // Switched off, not destroyed (a parked traffic car's sensor, a road block the
        // generator puts aside with its scenery and zone): the object and its shape are
        // kept, so enabling it again builds nothing (a triangle mesh keeps its tree).
        ci->entry.empty = true;
        if (ci->attached) {
            // A sensor stays in the world, inert (no pairs, no queries), and awake: its
            // bounds stay in the broadphase's moving set, as leaving it and coming back
            // would allocate tree nodes each time.
            mWorld->getPairCache()->removeOverlappingPairsContainingProxy(
                ci->object->getBroadphaseHandle(), mDispatcher.get());
        } else {
            // Static geometry leaves the world as before and joins it again where a
            // new collider would (same order of objects and pairs, so the same
            // simulation); only its broadphase entry is made again.
            mWorld->removeCollisionObject(ci->object.get());
            staticsChanged();
        }
        // Ownership of the record passes from the collider to mParked, which holds it as a raw
        // pointer until unpark(), forgetParked() or removeBody() takes it out.
        std::erase(mColliders, &c);
        c.mImpl = nullptr;
        mParked.emplace_back(&c, ci);
        dropPairsOf(c);
        return;
    }
    removeOwnObject(*ci);
    // The body is remembered before the record goes. The collider must also leave mColliders
    // before rebuildBody() runs, because that walks the list and reads mImpl of each entry, which
    // is null here by then.
    RigidBody* body = ci->attached;
    ci->attached = nullptr;
    std::erase(mColliders, &c);
    delete ci;
    c.mImpl = nullptr;
    // Drop the child now so no query or callback sees a freed shape.
    if (body && body->mImpl) {
        // Rebuilds the body just when this collider was part of its compound; a sensor carried by
        // the body leaves the compound untouched.
        auto& v = body->mImpl->colliders;
        if (std::find(v.begin(), v.end(), &c) != v.end()) rebuildBody(*body);
    }
    // The other sides hear the exit now, while the collider still exists.
    dropPairsOf(c);
}

// Returns true when the kept record is live again, and false when nothing was parked or the record
// no longer fits, in which case it is freed and addCollider() starts afresh.
bool PhysicsWorld::unpark(Collider& c) {
    auto it =
        std::find_if(mParked.begin(), mParked.end(), [&](const auto& p) { return p.first == &c; });
    if (it == mParked.end()) return false;
    ColliderImpl* ci = it->second;
    mParked.erase(it);
    // The record fits if the shape revision, the trigger flag and the owning body are all as they
    // were. A collider that is now solid on a body is refused too, since it belongs in the
    // compound and not in an object of its own.
    if (ci->revision != c.mShapeRevision || c.isTrigger() != ci->entry.trigger ||
        resolveBody(c) != ci->attached || (ci->attached && !c.isTrigger())) {
        removeOwnObject(*ci);  // changed while off: built afresh
        delete ci;
        return false;
    }
    c.mImpl = ci;
    ci->serial = mNextSerial++;  // as a fresh add: a new identity for its pairs
    mColliders.push_back(&c);
    mWatchedDirty = true;
    if (!ci->attached) {
        // Joins the world at the next flush, where a rebuilt collider would.
        ci->rejoin = true;
        mStructureDirty = true;
        return true;
    }
    // A sensor never left the world, so it is made live at once instead of at the next flush:
    // entry, pose, bounds, then pairs. The bounds must come before repairPairs(), which searches
    // with the volume stored in the broadphase.
    ci->entry.empty = false;
    updateColliderEntry(c);
    Transform& t = c.transform();
    ci->lastPos = t.position();
    ci->seen = false;
    ci->lastRot = t.rotation();
    ci->entry.movedStep = mStepIndex;
    ci->object->setWorldTransform(poseOf(ci->lastPos + ci->lastRot * ci->offset, ci->lastRot));
    ci->object->setInterpolationWorldTransform(ci->object->getWorldTransform());
    mWorld->updateSingleAabb(ci->object.get());
    repairPairs(ci->object.get());
    return true;
}

void PhysicsWorld::rejoinCollider(Collider& c) {
    ColliderImpl& ci = *c.mImpl;
    ci.rejoin = false;
    ci.entry.empty = false;
    updateColliderEntry(c);
    btCollisionObject* obj = ci.object.get();
    // materialChanged() does nothing while a collider has no mImpl, so friction or bounciness may
    // have changed while it was parked and are set again here.
    obj->setFriction(c.friction());
    obj->setRestitution(c.bounciness());
    obj->forceActivationState(ISLAND_SLEEPING);
    addAtItsTransform(c);
}

// Frees the parked record of a collider, if there is one. The object leaves the world before the
// record that owns it is deleted.
void PhysicsWorld::forgetParked(const Collider& c) {
    auto it =
        std::find_if(mParked.begin(), mParked.end(), [&](const auto& p) { return p.first == &c; });
    if (it == mParked.end()) return;
    removeOwnObject(*it->second);
    delete it->second;
    mParked.erase(it);
}

// Marks the record and leaves the work to flush(), so several changes in a row cost one rebuild.
// For a parked collider there is nothing to mark; unpark() compares shape revisions instead.
void PhysicsWorld::colliderChanged(Collider& c) {
    if (!c.mImpl) return;
    c.mImpl->dirty = true;
    mStructureDirty = true;
}

// Applied at once and without a rebuild, since Bullet keeps friction and restitution on the
// collision object and not on its shape.
void PhysicsWorld::materialChanged(Collider& c) {
    if (!c.mImpl) return;
    if (c.mImpl->object) {
        c.mImpl->object->setFriction(c.friction());
        c.mImpl->object->setRestitution(c.bounciness());
    }
}

// Creates the Bullet body but does not put it into the world: rebuildBody() does that once the
// colliders are known. Until then the body has a small sphere as its shape.
void PhysicsWorld::addBody(RigidBody& b) {
    if (b.mImpl) return;
    b.mImpl = new BodyImpl();
    BodyImpl& bi = *b.mImpl;
    bi.placeholder = std::make_unique<btSphereShape>(0.05f);
    bi.nearBodies.reserve(8);
    bi.compound = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, bi.placeholder.get(),
                                                  btVector3(1, 1, 1));
    bi.rb = std::make_unique<btRigidBody>(info);
    bi.rb->setUserPointer(&bi.entry);
    bi.rb->setDamping(0.0f, 0.0f);
    // Keeps the world from writing its own gravity into the body when it is added or when the
    // world's gravity changes; applyMotionType() sets it for each body, so useGravity() can be
    // honoured.
    bi.rb->setFlags(bi.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // removeBody() stores the last velocities in these fields, so a body taken out and added again
    // carries on at the speed it had.
    bi.rb->setLinearVelocity(toBt(b.mPendingVelocity));
    bi.rb->setAngularVelocity(toBt(b.mPendingAngularVelocity));
    bi.entry.body = &b;
    bi.entry.owner = &b;
    mBodies.push_back(&b);
    // Colliders and wheels already registered below this object may now belong to this body, so
    // the next flush resolves all of them again.
    mReattach = true;
    mStructureDirty = true;
}

void PhysicsWorld::removeBody(RigidBody& b) {
    if (!b.mImpl) return;
    BodyImpl* bi = b.mImpl;
    mWatchedDirty = true;  // its carried zones stay behind as static ones
    // Read before the Bullet body is destroyed, for addBody() to restore.
    b.mPendingVelocity = toVec(bi->rb->getLinearVelocity());
    b.mPendingAngularVelocity = toVec(bi->rb->getAngularVelocity());
    if (bi->inWorld) mWorld->removeRigidBody(bi->rb.get());
    // The links are cut now and not left to reattachAll(), which reads the old body through this
    // pointer and could find it destroyed by then. Being dirty, the colliders are rebuilt under
    // their new owner, or as static geometry, at the next flush.
    for (Collider* c : mColliders)
        if (c->mImpl->attached == &b) {
            c->mImpl->attached = nullptr;
            c->mImpl->dirty = true;
        }
    for (WheelCollider* w : mWheels)
        if (w->mBody == &b) w->mBody = nullptr;
    // Parked sensors of this body are still in the world, so they are removed and freed too. The
    // index stays put after an erase because the next entry slides into its place.
    for (size_t i = 0; i < mParked.size();) {
        if (mParked[i].second->attached == &b) {
            removeOwnObject(*mParked[i].second);
            delete mParked[i].second;
            mParked.erase(mParked.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // The pairs themselves stay; they just stop naming a body that is going away.
    for (auto& pd : mPairs) {
        if (pd.bodyA == &b) pd.bodyA = nullptr;
        if (pd.bodyB == &b) pd.bodyB = nullptr;
    }
    delete bi;
    b.mImpl = nullptr;
    std::erase(mBodies, &b);
    mReattach = true;
    mStructureDirty = true;
}

// Asks for a full rebuild: compound, centre of mass, mass and a new entry into the world.
void PhysicsWorld::bodyChanged(RigidBody& b) {
    if (!b.mImpl) return;
    b.mImpl->dirty = true;
    mStructureDirty = true;
}

// The cheaper request: flush() then calls switchKinematic(). If the body is dirty as well, the
// full rebuild wins and covers this, as it goes through applyMotionType(), which clears the flag.
void PhysicsWorld::kinematicChanged(RigidBody& b) {
    if (!b.mImpl) return;
    b.mImpl->kinematicDirty = true;
    mStructureDirty = true;
}

void PhysicsWorld::addWheel(WheelCollider& w) {
    if (w.mRegistered) return;
    w.mRegistered = true;
    mWheels.push_back(&w);
    // A traffic car's wheels come and go each time it enters play: only they need a body.
    mWheelsToAttach.push_back(&w);
    mStructureDirty = true;
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    if (!w.mRegistered) return;
    w.mRegistered = false;
    // Undoes the count that attachWheel() added to the body.
    if (w.mBody && w.mBody->mImpl) w.mBody->mImpl->wheelCount--;
    w.mBody = nullptr;
    w.mGrounded = false;
    std::erase(mWheels, &w);
    // A wheel removed before the flush that would attach it must leave this list too, or flush()
    // would use a dangling pointer.
    std::erase(mWheelsToAttach, &w);
}

// Walks from the collider's own object up through its parents and returns the first registered
// body, so the nearest one wins. A RigidBody without mImpl is passed over and the search goes on
// upwards.
RigidBody* PhysicsWorld::resolveBody(const Collider& c) const {
    for (const SceneObject* o = &c.sceneObject(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->mImpl) return rb;
    return nullptr;
}

void PhysicsWorld::reattachAll() {
    mWatchedDirty = true;
    for (Collider* c : mColliders) {
        RigidBody* nb = resolveBody(*c);
        if (nb != c->mImpl->attached) {
            // The old body must rebuild to drop this shape from its compound. The new one is
            // marked by rebuildCollider(), which runs later in the same flush because the collider
            // is dirty.
            if (RigidBody* old = c->mImpl->attached; old && old->mImpl) old->mImpl->dirty = true;
            c->mImpl->attached = nb;
            c->mImpl->dirty = true;
        }
    }
    // The counts start again from zero, and mBody is cleared before each attachWheel() call so
    // that it does not subtract from a count already reset.
    for (RigidBody* b : mBodies) b->mImpl->wheelCount = 0;
    for (WheelCollider* w : mWheels) {
        w->mBody = nullptr;
        attachWheel(*w);
    }
}

// Finds the nearest registered body upwards, by the same rule as resolveBody(), and moves the
// wheel's count to it. Attaching to the same body again takes one off and puts one back, leaving
// the count as it was.
void PhysicsWorld::attachWheel(WheelCollider& w) {
    RigidBody* nb = nullptr;
    for (const SceneObject* o = &w.sceneObject(); o && !nb; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->mImpl) {
                nb = rb;
                break;
            }
    if (w.mBody && w.mBody->mImpl) w.mBody->mImpl->wheelCount--;
    w.mBody = nb;
    if (nb) nb->mImpl->wheelCount++;
}

// The world holds a raw pointer to the object, so it is taken out before being freed. The shape
// stays in the record for the caller to keep or replace.
void PhysicsWorld::removeOwnObject(ColliderImpl& ci) {
    if (ci.object) {
        mWorld->removeCollisionObject(ci.object.get());
        ci.object.reset();
        staticsChanged();
        mWatchedDirty = true;
    }
}

// Carries out the changes noted since the last call, in a fixed order: owners first, then
// colliders, then bodies. Colliders need their owner to know whether to be a compound child or an
// object, and rebuilding one can mark its body dirty, which the last loop then picks up.
void PhysicsWorld::flush() {
    if (!mStructureDirty) return;
    mStructureDirty = false;
    mWatchedDirty = true;  // colliders built, rebuilt or joined again below
    if (mReattach) {
        mReattach = false;
        reattachAll();
    } else {
        // Just the newly added wheels need a body here. reattachAll() has already covered these
        // along with the rest, so the list is cleared in both cases.
        for (WheelCollider* w : mWheelsToAttach) attachWheel(*w);
    }
    mWheelsToAttach.clear();
    for (Collider* c : mColliders) {
        if (c->mImpl->dirty)
            rebuildCollider(*c);
        else if (c->mImpl->rejoin)
            rejoinCollider(*c);
    }
    for (RigidBody* b : mBodies) {
        if (b->mImpl->dirty)
            rebuildBody(*b);
        else if (b->mImpl->kinematicDirty)
            switchKinematic(*b);
    }
}

// Builds shape, offset and volume from the collider's current size and scale. Static geometry and
// triggers also get their own collision object and join the world; a solid collider on a body
// stops at the shape, and rebuildBody() puts it into the compound.
void PhysicsWorld::rebuildCollider(Collider& c) {
    ColliderImpl& ci = *c.mImpl;
    ci.dirty = false;
    ci.revision = c.mShapeRevision;
    // The old object points at the old shape, so it must be gone before the shape is reset below.
    removeOwnObject(ci);
    // A zone carried by a body is its own object: the body's compound stays as it is.
    if (ci.attached && ci.attached->mImpl) {
        auto& in = ci.attached->mImpl->colliders;
        // A trigger still found in the compound was solid until now, so the body has to rebuild
        // once to let it go.
        if (!c.isTrigger() || std::find(in.begin(), in.end(), &c) != in.end())
            ci.attached->mImpl->dirty = true;
    }
    // The shape goes before the mesh, since a triangle mesh shape refers to the mesh data.
    ci.shape.reset();
    ci.mesh.reset();
    ci.hullPlanes.clear();

    Transform& t = c.transform();
    // The signed scale is for positions and the absolute one for sizes. With a scale of -3, a
    // centre at 2 moves to -6, while a size of 2 becomes 6.
    Vec3 scale = t.lossyScale();
    Vec3 s = glm::abs(scale);
    bool hull = c.isTrigger() || ci.attached;  // triangle soups only as static geometry
    switch (c.kind()) {
        case Collider::Kind::Box: {
            auto& b = static_cast<BoxCollider&>(c);
            Vec3 he = 0.5f * b.size() * s;
            he = glm::max(he, Vec3(0.001f));
            ci.offset = b.center() * scale;
            ci.volume = 8.0f * he.x * he.y * he.z;
            // A static box 60 m long has a half extent of 30, above the limit, and becomes
            // triangles; one 40 m long stays a box.
            if (!hull && absMax(he) > kLargeStaticBox) {
                std::vector<Vec3> v;
                std::vector<uint32_t> idx;
                boxTriangles(ci.offset, he, v, idx);
                // The centre is already in the vertices, so the offset is cleared to keep it from
                // being applied twice.
                ci.offset = Vec3(0.0f);
                auto mesh = makeTriangleMesh(v, idx);
                ci.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                ci.mesh = std::move(mesh);
            } else {
                ci.shape = std::make_unique<btBoxShape>(toBt(he));
            }
            break;
        }
        case Collider::Kind::Sphere: {
            auto& sp = static_cast<SphereCollider&>(c);
            // A sphere cannot be stretched, so the largest scale counts: radius 0.5 at scale (1,
            // 2, 3) gives 1.5.
            float r = std::max(0.001f, sp.radius() * absMax(s));
            ci.shape = std::make_unique<btSphereShape>(r);
            ci.offset = sp.center() * scale;
            ci.volume = 4.18879f * r * r * r;
            break;
        }
        case Collider::Kind::Capsule: {
            auto& cp = static_cast<CapsuleCollider&>(c);
            int axis = std::clamp(cp.direction(), 0, 2);
            float along = s[axis];
            // The modulo picks the two other axes: for axis 1 they are 2 and 0. The larger scale
            // of the two widens the radius.
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = std::max(0.001f, cp.radius() * across);
            // Bullet's capsule height leaves out the round ends. Height 2 with radius 0.5 gives 1;
            // height 1 with radius 0.75 would give -0.5 and is held at 0, which makes a sphere.
            float h = std::max(0.0f, cp.height() * along - 2.0f * r);
            if (axis == 0)
                ci.shape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (axis == 1)
                ci.shape = std::make_unique<btCapsuleShape>(r, h);
            else
                ci.shape = std::make_unique<btCapsuleShapeZ>(r, h);
            ci.offset = cp.center() * scale;
            ci.volume = 3.14159f * r * r * (h + 1.33333f * r);
            break;
        }
        case Collider::Kind::Mesh: {
            auto& m = static_cast<MeshCollider&>(c);
            // Leaves the shape null, which ends the rebuild after the switch and keeps the
            // collider out of any compound.
            if (!m.hasGeometry()) break;
            const auto& v = m.vertices();
            ci.offset = Vec3(0.0f);
            Vec3 lo(1e30f), hi(-1e30f);
            for (auto& p : v) {
                lo = glm::min(lo, p * scale);
                hi = glm::max(hi, p * scale);
            }
            // The volume of a mesh is that of its bounding box, used as a weight for the centre of
            // mass. The minimum keeps a flat mesh above zero: 4 by 2 with no thickness counts as
            // 0.008.
            Vec3 ext = glm::max(hi - lo, Vec3(0.001f));
            ci.volume = ext.x * ext.y * ext.z;
            if (hull) {
                auto h = std::make_unique<btConvexHullShape>();
                // Passing false puts off the bounds update for each point; recalcLocalAabb() does
                // it once, after the margin is set, because the bounds include the margin.
                for (auto& p : v) h->addPoint(toBt(p * scale), false);
                h->optimizeConvexHull();
                h->setMargin(0.01f);  // the hull grows by its margin: keep it close to the mesh
                h->recalcLocalAabb();
                if (c.isTrigger()) hullFacePlanes(*h, ci.hullPlanes);
                ci.shape = std::move(h);
            } else {
                std::vector<Vec3> scaled;
                scaled.reserve(v.size());
                for (auto& p : v) scaled.push_back(p * scale);
                // makeTriangleMesh() copies the vertices, so the scaled ones may go out of scope
                // here.
                auto mesh = makeTriangleMesh(scaled, m.indices());
                ci.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                ci.mesh = std::move(mesh);
            }
            break;
        }
    }
    updateColliderEntry(c);
    if (!ci.shape) return;  // no geometry: stays out of the world
    // The two user pointers differ: a shape leads back to its Collider, while a collision object
    // leads to its entry. Code reading them must know which one it holds.
    ci.shape->setUserPointer(&c);
    if (ci.attached && !c.isTrigger()) return;  // joins its body's compound

    ci.object = std::make_unique<btCollisionObject>();
    auto* obj = ci.object.get();
    obj->setCollisionShape(ci.shape.get());
    obj->setUserPointer(&ci.entry);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.isTrigger() && ci.attached) {
        // Carried by a body: moves every step with it.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Static geometry and static zones sleep as Bullet's own static bodies do: the
        // world skips their bounds every step (syncBefore updates them when code moves
        // them) and the broadphase can settle them in its set of objects at rest.
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj->forceActivationState(ISLAND_SLEEPING);
    }
    obj->setCollisionFlags(flags);
    obj->setFriction(c.friction());
    obj->setRestitution(c.bounciness());
    addAtItsTransform(c);
}

// Places the finished object at the collider's transform and adds it to the world. The pose is set
// first so that the broadphase gets the right bounds. The offset turns with the collider: at (10,
// 0, 0), turned 90 degrees about y, an offset of (1, 0, 0) puts the centre at (10, 0, -1).
void PhysicsWorld::addAtItsTransform(Collider& c) {
    ColliderImpl& ci = *c.mImpl;
    btCollisionObject* obj = ci.object.get();
    const Transform& t = c.transform();
    ci.lastPos = t.position();
    ci.seen = false;
    ci.lastRot = t.rotation();
    obj->setWorldTransform(poseOf(ci.lastPos + ci.lastRot * ci.offset, ci.lastRot));
    obj->setInterpolationWorldTransform(obj->getWorldTransform());
    mWorld->addCollisionObject(obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    staticsChanged();
    mWatchedDirty = true;
    ci.entry.joined = mStaticGeneration;
}

// Rebuilds the compound from the body's solid colliders and adds the body to the world again.
// Child positions depend on the centre of mass, and inertia on the children, so the steps run in
// that order.
void PhysicsWorld::rebuildBody(RigidBody& b) {
    BodyImpl& bi = *b.mImpl;
    bi.dirty = false;
    // Out of the world before its shape changes, so that no cached pair or contact data made for
    // the old shape lives on.
    if (bi.inWorld) {
        mWorld->removeRigidBody(bi.rb.get());
        bi.inWorld = false;
    }
    bi.colliders.clear();
    for (Collider* c : mColliders)
        if (c->mImpl->attached == &b && !c->isTrigger() && c->mImpl->shape && !c->mImpl->dirty)
            bi.colliders.push_back(c);

    Transform& t = b.transform();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    Quat inv = glm::inverse(rot);

    // Centre of mass: volume-weighted centre of the colliders unless set.
    Vec3 autoCom(0.0f);
    float vol = 0.0f;
    for (Collider* c : bi.colliders) {
        Transform& ct = c->transform();
        // The collider's centre in the body's own frame: the world offset from the body, turned
        // back by the inverse rotation.
        Vec3 rel = inv * (ct.position() + ct.rotation() * c->mImpl->offset - pos);
        float v = std::max(c->mImpl->volume, 1e-6f);
        // Volumes 1 at x = 0 and 3 at x = 4 sum to 12, and 12 / 4 puts the centre at x = 3. With
        // no colliders the volume stays 0, the division is skipped and the centre is the body's
        // origin.
        autoCom += rel * v;
        vol += v;
    }
    if (vol > 0.0f) autoCom /= vol;
    if (!b.mCustomCenterOfMass) b.mCenterOfMass = autoCom;
    bi.com = b.mCenterOfMass;

    bi.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(bi.colliders.size()));
    for (Collider* c : bi.colliders) {
        Transform& ct = c->transform();
        // Bullet takes a body's origin as its centre of mass, so children are shifted by it: with
        // the centre at x = 3, parts at 0 and 4 sit at -3 and 1.
        Vec3 rel = inv * (ct.position() + ct.rotation() * c->mImpl->offset - pos) - bi.com;
        Quat rrel = inv * ct.rotation();
        bi.compound->addChildShape(poseOf(rel, rrel), c->mImpl->shape.get());
    }
    updateBodyEntry(b);

    btRigidBody* rb = bi.rb.get();
    rb->setCollisionShape(bi.colliders.empty()
                              ? static_cast<btCollisionShape*>(bi.placeholder.get())
                              : bi.compound.get());
    // Needs the new compound for the inertia, and must come before addRigidBody(), which looks at
    // the motion type when it adds the body.
    applyMotionType(b);
    // A Bullet body has one friction and one restitution, so the first collider in the list
    // supplies both.
    rb->setFriction(bi.colliders.empty() ? 0.6f : bi.colliders.front()->friction());
    rb->setRestitution(bi.colliders.empty() ? 0.0f : bi.colliders.front()->bounciness());
    // Adds the centre of mass back in world space, so that the body's transform stays where the
    // scene has it.
    rb->setCenterOfMassTransform(poseOf(pos + rot * bi.com, rot));
    rb->updateInertiaTensor();
    bi.lastPos = pos;
    bi.lastRot = rot;
    mWorld->addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    bi.inWorld = true;
}

// Sets flags, mass, velocity, sleep state and gravity for a dynamic or kinematic body. Shared by
// rebuildBody() and switchKinematic(); the compound must already be up to date.
void PhysicsWorld::applyMotionType(RigidBody& b) {
    BodyImpl& bi = *b.mImpl;
    bi.kinematicDirty = false;
    btRigidBody* rb = bi.rb.get();
    btVector3 inertia(1, 1, 1);
    if (bi.colliders.empty())
        inertia = btVector3(1, 1, 1) * (0.1f * b.mass());
    else
        bi.compound->calculateLocalInertia(b.mass(), inertia);
    int flags = rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.isKinematic()) {
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setMassProps(0.0f, btVector3(0, 0, 0));
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setMassProps(b.mass(), inertia);
        rb->forceActivationState(b.sleepingAllowed() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    }
    // Must follow setMassProps(): Bullet turns the acceleration into a force using the mass set at
    // that moment.
    rb->setGravity(b.useGravity() && !b.isKinematic() ? toBt(globalGravity()) : btVector3(0, 0, 0));
}

// A body in the world changes between kinematic and dynamic without leaving it
// (no new shape, proxy or pair cache entries). Its pairs are dropped and found
// again under the new motion type, as a fresh add would find them.
void PhysicsWorld::switchKinematic(RigidBody& b) {
    BodyImpl& bi = *b.mImpl;
    // A body that has not joined the world has no proxy to update, so it goes through the full
    // build.
    if (!bi.inWorld) {
        rebuildBody(b);
        return;
    }
    btRigidBody* rb = bi.rb.get();
    applyMotionType(b);
    updateBodyEntry(b);
    Transform& t = b.transform();
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    rb->setCenterOfMassTransform(poseOf(pos + rot * bi.com, rot));
    // The interpolation state is brought level with the new pose and velocities, so no motion is
    // derived from what it held before the switch.
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    rb->setInterpolationLinearVelocity(rb->getLinearVelocity());
    rb->setInterpolationAngularVelocity(rb->getAngularVelocity());
    rb->updateInertiaTensor();
    bi.lastPos = pos;
    bi.lastRot = rot;
    mWorld->updateSingleAabb(rb);
    repairPairs(rb);
}

// Drops the object's pairs and finds them again from its current bounds, without removing it from
// the broadphase. Callers update those bounds first.
void PhysicsWorld::repairPairs(btCollisionObject* o) {
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    btOverlappingPairCache* pairs = mWorld->getPairCache();
    pairs->removeOverlappingPairsContainingProxy(proxy, mDispatcher.get());
    struct Repair : btBroadphaseAabbCallback {
        btBroadphaseProxy* self;
        btOverlappingPairCache* pairs;
        bool process(const btBroadphaseProxy* p) override {
            auto* other = const_cast<btBroadphaseProxy*>(p);
            // The search also returns the object itself, which is skipped, and the pair cache's
            // own filter decides on the others.
            if (other != self && pairs->needsBroadphaseCollision(self, other))
                pairs->addOverlappingPair(self, other);
            return true;
        }
    } repair;
    repair.self = proxy;
    repair.pairs = pairs;
    // The cast relies on the broadphase being Bullet's btDbvt one, whose proxies carry a tree leaf
    // with the stored bounds.
    const btDbvtVolume& v = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
    mBroadphase->aabbTest(v.Mins(), v.Maxs(), repair);
}

// Bodies ignore the world's gravity, so each is marked dirty and picks up the new value through
// applyMotionType() at the next flush.
void PhysicsWorld::gravityChanged() {
    for (RigidBody* b : mBodies) bodyChanged(*b);
    mWorld->setGravity(toBt(globalGravity()));
}

}  // namespace eng::physics_detail
