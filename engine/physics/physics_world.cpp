#include "engine/physics/physics_world.h"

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
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/wheel_collider.h"

namespace eng::physics_detail {
namespace {

std::unique_ptr<PhysicsWorld>& instance() {
    static std::unique_ptr<PhysicsWorld> w;
    return w;
}

// Points closer than this count as touching (Bullet keeps points a little apart).
constexpr float kContactSlop = 0.01f;

unsigned bit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

Entry* entryOf(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = entryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        auto* b = entryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        return PhysicsWorld::pairAllowed(*a, *b);
    }
};

float materialFriction(const Collider* c) { return c ? c->friction() : 0.6f; }
float materialBounce(const Collider* c) { return c ? c->bounciness() : 0.0f; }

// Two touching colliders use the average of their materials.
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
    const Collider* c0 = PhysicsWorld::colliderOf(w0->getCollisionObject(), index0);
    const Collider* c1 = PhysicsWorld::colliderOf(w1->getCollisionObject(), index1);
    cp.m_combinedFriction = 0.5f * (materialFriction(c0) + materialFriction(c1));
    cp.m_combinedRestitution = 0.5f * (materialBounce(c0) + materialBounce(c1));
    return true;
}

btTransform poseOf(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

bool sameQuat(const Quat& a, const Quat& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Keeps the child shape of a mesh alive with its data.
struct OwnedTriangleMesh : btTriangleIndexVertexArray {
    std::vector<float> verts;
    std::vector<int> idx;
};

float absMax(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// A static triangle mesh over the given (already scaled) vertices.
std::unique_ptr<OwnedTriangleMesh> makeTriangleMesh(const std::vector<Vec3>& v, const std::vector<uint32_t>& idx) {
    auto mesh = std::make_unique<OwnedTriangleMesh>();
    mesh->verts.reserve(v.size() * 3);
    for (auto& q : v) mesh->verts.insert(mesh->verts.end(), {q.x, q.y, q.z});
    for (uint32_t i : idx) mesh->idx.push_back(static_cast<int>(i));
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
    for (int i = 0; i < 8; ++i)
        v.push_back(c + Vec3(i & 1 ? he.x : -he.x, i & 2 ? he.y : -he.y, i & 4 ? he.z : -he.z));
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& f : faces) idx.insert(idx.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
}

// Bullet's convex ray test loses short rays against boxes hundreds of metres
// wide (wheel rays miss the ground); static boxes that large become triangles.
constexpr float kLargeStaticBox = 25.0f;  // half extent, metres

}  // namespace

std::array<unsigned, 32>& layerMatrix() {
    static std::array<unsigned, 32> m = [] {
        std::array<unsigned, 32> a;
        a.fill(0xffffffffu);
        return a;
    }();
    return m;
}

int wheelLayer() {
    int l = Layers::nameToLayer("wheelCollider");
    return l >= 0 ? l : Layers::add("wheelCollider");
}

Vec3& globalGravity() {
    static Vec3 g{0.0f, -9.81f, 0.0f};
    return g;
}

PhysicsWorld* PhysicsWorld::get() { return instance().get(); }
void PhysicsWorld::create() {
    if (!instance()) instance() = std::make_unique<PhysicsWorld>();
}
void PhysicsWorld::destroy() { instance().reset(); }

PhysicsWorld::PhysicsWorld() {
    mConfig = std::make_unique<btDefaultCollisionConfiguration>();
    mDispatcher = std::make_unique<btCollisionDispatcher>(mConfig.get());
    mBroadphase = std::make_unique<btDbvtBroadphase>();
    mSolver = std::make_unique<btSequentialImpulseConstraintSolver>();
    mWorld = std::make_unique<btDiscreteDynamicsWorld>(mDispatcher.get(), mBroadphase.get(),
                                                       mSolver.get(), mConfig.get());
    mWorld->setGravity(toBt(globalGravity()));
    // Static geometry moves only when the game moves it; we update those AABBs ourselves.
    mWorld->setForceUpdateAllAabbs(false);
    mFilter = std::make_unique<Filter>();
    mWorld->getPairCache()->setOverlapFilterCallback(mFilter.get());
    mDispatcher->setNearCallback(&PhysicsWorld::nearCallback);
    gContactAddedCallback = combineMaterials;
    mQuerySphere = std::make_unique<btSphereShape>(1.0f);
    mQueryBox = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
    mPairs.reserve(256);
    mScratch.reserve(256);
    mEvents.reserve(256);
}

PhysicsWorld::~PhysicsWorld() {
    // Components outlive the world in tests and at exit: leave them detached.
    for (Collider* c : mColliders) {
        if (!c->mImpl) continue;
        removeOwnObject(*c->mImpl);
        delete c->mImpl;
        c->mImpl = nullptr;
    }
    for (RigidBody* b : mBodies) {
        if (!b->mImpl) continue;
        if (b->mImpl->inWorld) mWorld->removeRigidBody(b->mImpl->rb.get());
        delete b->mImpl;
        b->mImpl = nullptr;
    }
    for (WheelCollider* w : mWheels) {
        w->mRegistered = false;
        w->mBody = nullptr;
    }
    if (gContactAddedCallback == combineMaterials) gContactAddedCallback = nullptr;
}

// ---------------------------------------------------------------- filtering

bool PhysicsWorld::pairAllowed(const Entry& a, const Entry& b) {
    if (a.empty || b.empty) return false;
    if (a.owner && a.owner == b.owner) return false;
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    if (!(a.layerBits & b.collideMask) || !(b.layerBits & a.collideMask)) return false;
    PhysicsWorld* w = get();
    if (w && !w->mIgnored.empty()) {
        // Ignored only when every collider pair of the two objects is ignored.
        auto list = [](const Entry& e, const Collider* const*& first, size_t& n) {
            if (e.collider) {
                first = &e.collider;
                n = 1;
            } else {
                auto& v = e.body->mImpl->colliders;
                first = v.data();
                n = v.size();
            }
        };
        const Collider* const* fa;
        const Collider* const* fb;
        size_t na, nb;
        list(a, fa, na);
        list(b, fb, nb);
        for (size_t i = 0; i < na; ++i)
            for (size_t j = 0; j < nb; ++j)
                if (!w->pairIgnored(fa[i], fb[j])) return true;
        return false;
    }
    return true;
}

// A zone pair whose two sides stood still since its last test keeps its
// manifold as it is: static zones over static geometry (road-block zones, the
// start area) cost nothing after their first step. The pair's spare word holds
// the step of that last test (0: never tested).
void PhysicsWorld::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    Entry* e0 = entryOf(o0);
    Entry* e1 = entryOf(o1);
    PhysicsWorld* w = get();
    if (!e0 || !e1 || !w || !(e0->trigger || e1->trigger)) {
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        return;
    }
    const uint32_t last = static_cast<uint32_t>(pair.m_internalTmpValue);
    if (pair.m_algorithm && last != 0 && e0->movedStep < last && e1->movedStep < last) return;
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
    pair.m_internalTmpValue = static_cast<int>(w->mStepIndex);
}

bool PhysicsWorld::pairIgnored(const Collider* a, const Collider* b) const {
    if (a > b) std::swap(a, b);
    for (auto& p : mIgnored)
        if (p.first == a && p.second == b) return true;
    return false;
}

void PhysicsWorld::forgetIgnoredPairs(const Collider& c) {
    std::erase_if(mIgnored, [&](auto& p) { return p.first == &c || p.second == &c; });
}

int PhysicsWorld::layerOf(const Collider* c) { return c && c->mImpl ? c->mImpl->layer : -1; }

Collider* PhysicsWorld::colliderOf(const btCollisionObject* obj, int childIndex) {
    Entry* e = entryOf(obj);
    if (!e) return nullptr;
    if (e->collider) return e->collider;
    if (!e->body || !e->body->mImpl) return nullptr;
    auto& v = e->body->mImpl->colliders;
    if (childIndex < 0 || childIndex >= static_cast<int>(v.size()))
        return v.empty() ? nullptr : v.front();
    return v[childIndex];
}

void PhysicsWorld::refreshObject(btCollisionObject* obj) {
    if (obj && obj->getBroadphaseHandle()) mWorld->refreshBroadphaseProxy(obj);
}

void PhysicsWorld::filtersChanged() {
    flush();
    for (Collider* c : mColliders) {
        updateColliderEntry(*c);
        if (c->mImpl->object) refreshObject(c->mImpl->object.get());
    }
    for (RigidBody* b : mBodies) {
        updateBodyEntry(*b);
        if (b->mImpl->inWorld) refreshObject(b->mImpl->rb.get());
    }
}

void PhysicsWorld::refreshCollider(Collider& c) {
    if (!c.mImpl) return;
    if (c.mImpl->object) refreshObject(c.mImpl->object.get());
    if (RigidBody* b = c.mImpl->attached; b && b->mImpl && b->mImpl->inWorld && !c.isTrigger())
        refreshObject(b->mImpl->rb.get());
}

void PhysicsWorld::updateColliderEntry(Collider& c) {
    ColliderImpl& ci = *c.mImpl;
    ci.layer = c.sceneObject().layer();
    ci.entry.collider = &c;
    ci.entry.owner = ci.attached;
    ci.entry.layerBits = bit(ci.layer);
    ci.entry.collideMask = (ci.layer >= 0 && ci.layer < 32) ? layerMatrix()[ci.layer] : 0u;
    ci.entry.trigger = c.isTrigger();
    ci.entry.dynamic = false;
}

void PhysicsWorld::updateBodyEntry(RigidBody& b) {
    BodyImpl& bi = *b.mImpl;
    bi.entry.body = &b;
    bi.entry.owner = &b;
    bi.entry.dynamic = !b.isKinematic();
    bi.entry.layerBits = 0;
    bi.entry.collideMask = 0;
    for (Collider* c : bi.colliders) {
        int l = c->sceneObject().layer();
        c->mImpl->layer = l;
        bi.entry.layerBits |= bit(l);
        bi.entry.collideMask |= (l >= 0 && l < 32) ? layerMatrix()[l] : 0u;
    }
    bi.entry.empty = bi.colliders.empty();
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::addCollider(Collider& c) {
    if (c.mImpl) return;
    c.mImpl = new ColliderImpl();
    c.mImpl->serial = mNextSerial++;
    mColliders.push_back(&c);
    c.mImpl->attached = resolveBody(c);
    mStructureDirty = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (!c.mImpl) return;
    ColliderImpl* ci = c.mImpl;
    removeOwnObject(*ci);
    RigidBody* body = ci->attached;
    ci->attached = nullptr;
    std::erase(mColliders, &c);
    delete ci;
    c.mImpl = nullptr;
    // Drop the child now so no query or callback sees a freed shape.
    if (body && body->mImpl) {
        auto& v = body->mImpl->colliders;
        if (std::find(v.begin(), v.end(), &c) != v.end()) rebuildBody(*body);
    }
    // The other sides hear the exit now, while the collider still exists.
    dropPairsOf(c);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (!c.mImpl) return;
    c.mImpl->dirty = true;
    mStructureDirty = true;
}

void PhysicsWorld::materialChanged(Collider& c) {
    if (!c.mImpl) return;
    if (c.mImpl->object) {
        c.mImpl->object->setFriction(c.friction());
        c.mImpl->object->setRestitution(c.bounciness());
    }
}

void PhysicsWorld::addBody(RigidBody& b) {
    if (b.mImpl) return;
    b.mImpl = new BodyImpl();
    BodyImpl& bi = *b.mImpl;
    bi.placeholder = std::make_unique<btSphereShape>(0.05f);
    bi.compound = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, bi.placeholder.get(),
                                                  btVector3(1, 1, 1));
    bi.rb = std::make_unique<btRigidBody>(info);
    bi.rb->setUserPointer(&bi.entry);
    bi.rb->setDamping(0.0f, 0.0f);
    bi.rb->setFlags(bi.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    bi.rb->setLinearVelocity(toBt(b.mPendingVelocity));
    bi.rb->setAngularVelocity(toBt(b.mPendingAngularVelocity));
    bi.entry.body = &b;
    bi.entry.owner = &b;
    mBodies.push_back(&b);
    mReattach = true;
    mStructureDirty = true;
}

void PhysicsWorld::removeBody(RigidBody& b) {
    if (!b.mImpl) return;
    BodyImpl* bi = b.mImpl;
    b.mPendingVelocity = toVec(bi->rb->getLinearVelocity());
    b.mPendingAngularVelocity = toVec(bi->rb->getAngularVelocity());
    if (bi->inWorld) mWorld->removeRigidBody(bi->rb.get());
    for (Collider* c : mColliders)
        if (c->mImpl->attached == &b) {
            c->mImpl->attached = nullptr;
            c->mImpl->dirty = true;
        }
    for (WheelCollider* w : mWheels)
        if (w->mBody == &b) w->mBody = nullptr;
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

void PhysicsWorld::bodyChanged(RigidBody& b) {
    if (!b.mImpl) return;
    b.mImpl->dirty = true;
    mStructureDirty = true;
}

void PhysicsWorld::addWheel(WheelCollider& w) {
    if (w.mRegistered) return;
    w.mRegistered = true;
    mWheels.push_back(&w);
    mReattach = true;
    mStructureDirty = true;
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    if (!w.mRegistered) return;
    w.mRegistered = false;
    if (w.mBody && w.mBody->mImpl) w.mBody->mImpl->wheelCount--;
    w.mBody = nullptr;
    w.mGrounded = false;
    std::erase(mWheels, &w);
}

RigidBody* PhysicsWorld::resolveBody(const Collider& c) const {
    for (const SceneObject* o = &c.sceneObject(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->mImpl) return rb;
    return nullptr;
}

void PhysicsWorld::reattachAll() {
    for (Collider* c : mColliders) {
        RigidBody* nb = resolveBody(*c);
        if (nb != c->mImpl->attached) {
            if (RigidBody* old = c->mImpl->attached; old && old->mImpl) old->mImpl->dirty = true;
            c->mImpl->attached = nb;
            c->mImpl->dirty = true;
        }
    }
    for (RigidBody* b : mBodies) b->mImpl->wheelCount = 0;
    for (WheelCollider* w : mWheels) {
        RigidBody* nb = nullptr;
        for (const SceneObject* o = &w->sceneObject(); o && !nb; o = o->parent())
            for (auto& comp : o->components())
                if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->mImpl) {
                    nb = rb;
                    break;
                }
        w->mBody = nb;
        if (nb) nb->mImpl->wheelCount++;
    }
}

void PhysicsWorld::removeOwnObject(ColliderImpl& ci) {
    if (ci.object) {
        mWorld->removeCollisionObject(ci.object.get());
        ci.object.reset();
    }
}

void PhysicsWorld::flush() {
    if (!mStructureDirty) return;
    mStructureDirty = false;
    if (mReattach) {
        mReattach = false;
        reattachAll();
    }
    for (Collider* c : mColliders)
        if (c->mImpl->dirty) rebuildCollider(*c);
    for (RigidBody* b : mBodies)
        if (b->mImpl->dirty) rebuildBody(*b);
}

void PhysicsWorld::rebuildCollider(Collider& c) {
    ColliderImpl& ci = *c.mImpl;
    ci.dirty = false;
    removeOwnObject(ci);
    if (ci.attached && ci.attached->mImpl) ci.attached->mImpl->dirty = true;
    ci.shape.reset();
    ci.mesh.reset();

    Transform& t = c.transform();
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
            if (!hull && absMax(he) > kLargeStaticBox) {
                std::vector<Vec3> v;
                std::vector<uint32_t> idx;
                boxTriangles(ci.offset, he, v, idx);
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
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = std::max(0.001f, cp.radius() * across);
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
            if (!m.hasGeometry()) break;
            const auto& v = m.vertices();
            ci.offset = Vec3(0.0f);
            Vec3 lo(1e30f), hi(-1e30f);
            for (auto& p : v) {
                lo = glm::min(lo, p * scale);
                hi = glm::max(hi, p * scale);
            }
            Vec3 ext = glm::max(hi - lo, Vec3(0.001f));
            ci.volume = ext.x * ext.y * ext.z;
            if (hull) {
                auto h = std::make_unique<btConvexHullShape>();
                for (auto& p : v) h->addPoint(toBt(p * scale), false);
                h->optimizeConvexHull();
                h->setMargin(0.01f);  // the hull grows by its margin: keep it close to the mesh
                h->recalcLocalAabb();
                ci.shape = std::move(h);
            } else {
                std::vector<Vec3> scaled;
                scaled.reserve(v.size());
                for (auto& p : v) scaled.push_back(p * scale);
                auto mesh = makeTriangleMesh(scaled, m.indices());
                ci.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                ci.mesh = std::move(mesh);
            }
            break;
        }
    }
    updateColliderEntry(c);
    if (!ci.shape) return;  // no geometry: stays out of the world
    ci.shape->setUserPointer(&c);
    if (ci.attached && !c.isTrigger()) return;  // joins its body's compound

    ci.object = std::make_unique<btCollisionObject>();
    auto* obj = ci.object.get();
    obj->setCollisionShape(ci.shape.get());
    obj->setUserPointer(&ci.entry);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.isTrigger()) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    obj->setCollisionFlags(flags);
    obj->setFriction(c.friction());
    obj->setRestitution(c.bounciness());
    ci.lastPos = t.position();
    ci.lastRot = t.rotation();
    obj->setWorldTransform(poseOf(ci.lastPos + ci.lastRot * ci.offset, ci.lastRot));
    obj->setInterpolationWorldTransform(obj->getWorldTransform());
    mWorld->addCollisionObject(obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::rebuildBody(RigidBody& b) {
    BodyImpl& bi = *b.mImpl;
    bi.dirty = false;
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
        Vec3 rel = inv * (ct.position() + ct.rotation() * c->mImpl->offset - pos);
        float v = std::max(c->mImpl->volume, 1e-6f);
        autoCom += rel * v;
        vol += v;
    }
    if (vol > 0.0f) autoCom /= vol;
    if (!b.mCustomCenterOfMass) b.mCenterOfMass = autoCom;
    bi.com = b.mCenterOfMass;

    bi.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(bi.colliders.size()));
    for (Collider* c : bi.colliders) {
        Transform& ct = c->transform();
        Vec3 rel = inv * (ct.position() + ct.rotation() * c->mImpl->offset - pos) - bi.com;
        Quat rrel = inv * ct.rotation();
        bi.compound->addChildShape(poseOf(rel, rrel), c->mImpl->shape.get());
    }
    updateBodyEntry(b);

    btRigidBody* rb = bi.rb.get();
    btVector3 inertia(1, 1, 1);
    if (bi.colliders.empty()) {
        rb->setCollisionShape(bi.placeholder.get());
        inertia = btVector3(1, 1, 1) * (0.1f * b.mass());
    } else {
        rb->setCollisionShape(bi.compound.get());
        bi.compound->calculateLocalInertia(b.mass(), inertia);
    }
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
    rb->setGravity(b.useGravity() && !b.isKinematic() ? toBt(globalGravity()) : btVector3(0, 0, 0));
    rb->setFriction(bi.colliders.empty() ? 0.6f : bi.colliders.front()->friction());
    rb->setRestitution(bi.colliders.empty() ? 0.0f : bi.colliders.front()->bounciness());
    rb->setCenterOfMassTransform(poseOf(pos + rot * bi.com, rot));
    rb->updateInertiaTensor();
    bi.lastPos = pos;
    bi.lastRot = rot;
    mWorld->addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    bi.inWorld = true;
}

void PhysicsWorld::gravityChanged() {
    for (RigidBody* b : mBodies) bodyChanged(*b);
    mWorld->setGravity(toBt(globalGravity()));
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::syncBefore() {
    for (RigidBody* b : mBodies) {
        BodyImpl& bi = *b->mImpl;
        btRigidBody* rb = bi.rb.get();
        Transform& t = b->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        bool moved = p != bi.lastPos || !sameQuat(q, bi.lastRot);
        const bool sweep = b->isKinematic() && (bi.hasMovePos || bi.hasMoveRot);
        if (moved || sweep) bi.entry.movedStep = mStepIndex;
        if (sweep) {
            // Swept move: Bullet derives the velocity that pushes dynamic bodies.
            Vec3 tp = bi.hasMovePos ? bi.movePos : p;
            Quat tq = bi.hasMoveRot ? bi.moveRot : q;
            if (moved) {
                rb->setInterpolationWorldTransform(poseOf(p + q * bi.com, q));
            }
            rb->setWorldTransform(poseOf(tp + tq * bi.com, tq));
        } else if (moved) {
            btTransform tr = poseOf(p + q * bi.com, q);
            rb->setCenterOfMassTransform(tr);
            rb->activate(true);
            if (!b->isKinematic()) mWorld->updateSingleAabb(rb);
            bi.lastPos = p;
            bi.lastRot = q;
        }
        bi.prevVelocity = toVec(rb->getLinearVelocity());
        bool layersChanged = false;
        for (Collider* c : bi.colliders)
            if (c->sceneObject().layer() != c->mImpl->layer) layersChanged = true;
        if (layersChanged) {
            updateBodyEntry(*b);
            refreshObject(rb);
        }
    }
    for (Collider* c : mColliders) {
        ColliderImpl& ci = *c->mImpl;
        if (!ci.object) continue;
        Transform& t = c->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (p != ci.lastPos || !sameQuat(q, ci.lastRot)) {
            ci.lastPos = p;
            ci.lastRot = q;
            ci.entry.movedStep = mStepIndex;
            ci.object->setWorldTransform(poseOf(p + q * ci.offset, q));
            ci.object->setInterpolationWorldTransform(ci.object->getWorldTransform());
            mWorld->updateSingleAabb(ci.object.get());
        }
        if (c->sceneObject().layer() != ci.layer) {
            updateColliderEntry(*c);
            refreshObject(ci.object.get());
        }
    }
}

void PhysicsWorld::syncAfter(float dt) {
    for (RigidBody* b : mBodies) {
        BodyImpl& bi = *b->mImpl;
        btRigidBody* rb = bi.rb.get();
        bool kinematicMove = b->isKinematic() && (bi.hasMovePos || bi.hasMoveRot);
        bi.hasMovePos = bi.hasMoveRot = false;
        if (b->isKinematic() && !kinematicMove) continue;
        const btTransform& tr = rb->getCenterOfMassTransform();
        Quat q = toQuat(tr.getRotation());
        Vec3 p = toVec(tr.getOrigin()) - q * bi.com;
        Transform& t = b->transform();
        if (p != bi.lastPos || !sameQuat(q, bi.lastRot)) bi.entry.movedStep = mStepIndex;
        t.setPositionAndRotation(p, q);
        bi.lastPos = t.position();
        bi.lastRot = t.rotation();
        if (!b->isKinematic() && rb->isActive()) {
            float ld = 1.0f / (1.0f + b->drag() * dt);
            float ad = 1.0f / (1.0f + b->angularDrag() * dt);
            if (ld != 1.0f) rb->setLinearVelocity(rb->getLinearVelocity() * ld);
            if (ad != 1.0f) rb->setAngularVelocity(rb->getAngularVelocity() * ad);
        }
    }
    // Zones carried by bodies follow them now rather than one step late.
    for (Collider* c : mColliders) {
        ColliderImpl& ci = *c->mImpl;
        if (!ci.object || !ci.attached) continue;
        Transform& t = c->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (p != ci.lastPos || !sameQuat(q, ci.lastRot)) {
            ci.lastPos = p;
            ci.lastRot = q;
            ci.entry.movedStep = mStepIndex;
            ci.object->setWorldTransform(poseOf(p + q * ci.offset, q));
            mWorld->updateSingleAabb(ci.object.get());
        }
    }
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    ++mStepIndex;
    flush();
    syncBefore();
    for (WheelCollider* w : mWheels) stepWheel(*w, dt);
    mWorld->stepSimulation(dt, 0, dt);
    syncAfter(dt);
    gatherPairs();
    deliverEvents();
}

// ---------------------------------------------------------------- events

namespace {
uint64_t pairKey(uint32_t sa, uint32_t sb) {
    return (static_cast<uint64_t>(std::min(sa, sb)) << 32) | std::max(sa, sb);
}
}  // namespace

void PhysicsWorld::gatherPairs() {
    mScratch.clear();
    int n = mDispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = mDispatcher->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        Entry* e0 = entryOf(o0);
        Entry* e1 = entryOf(o1);
        if (!e0 || !e1) continue;
        bool trigger = e0->trigger || e1->trigger;
        size_t firstOfManifold = mScratch.size();
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > (trigger ? 0.0f : kContactSlop)) continue;
            Collider* c0 = colliderOf(o0, pt.m_index0);
            Collider* c1 = colliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || !c0->mImpl || !c1->mImpl) continue;
            int l0 = c0->mImpl->layer, l1 = c1->mImpl->layer;
            if (!(layerMatrix()[l0 & 31] & bit(l1))) continue;
            if (!mIgnored.empty() && pairIgnored(c0, c1)) continue;
            bool swap = c0->mImpl->serial > c1->mImpl->serial;
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            uint64_t key = pairKey(a->mImpl->serial, b->mImpl->serial);
            PairData* pd = nullptr;
            for (size_t k = firstOfManifold; k < mScratch.size(); ++k)
                if (mScratch[k].key == key) pd = &mScratch[k];
            if (!pd) {
                mScratch.emplace_back();
                pd = &mScratch.back();
                pd->key = key;
                pd->a = a;
                pd->b = b;
                pd->trigger = trigger;
                const btCollisionObject* oa = swap ? o1 : o0;
                const btCollisionObject* ob = swap ? o0 : o1;
                Entry* ea = entryOf(oa);
                Entry* eb = entryOf(ob);
                pd->bodyA = ea->owner;
                pd->bodyB = eb->owner;
                pd->velA =
                    (ea->body && ea->body->mImpl) ? ea->body->mImpl->prevVelocity : Vec3(0.0f);
                pd->velB =
                    (eb->body && eb->body->mImpl) ? eb->body->mImpl->prevVelocity : Vec3(0.0f);
            }
            // Bullet's normal points from body1 toward body0.
            Vec3 nrm = toVec(pt.m_normalWorldOnB);
            if (swap) nrm = -nrm;
            pd->impulseOnA += nrm * pt.getAppliedImpulse();
            if (pd->count < Collision::kMaxContacts) {
                ContactPoint& cp = pd->points[pd->count++];
                cp.point = toVec(swap ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
                cp.normal = nrm;
                cp.separation = pt.getDistance();
            }
        }
    }
    std::sort(mScratch.begin(), mScratch.end(),
              [](const PairData& x, const PairData& y) { return x.key < y.key; });
    // Merge the rare duplicates (one collider pair over several manifolds).
    size_t w = 0;
    for (size_t r = 0; r < mScratch.size(); ++r) {
        if (w > 0 && mScratch[w - 1].key == mScratch[r].key) {
            PairData& d = mScratch[w - 1];
            d.impulseOnA += mScratch[r].impulseOnA;
            for (int k = 0; k < mScratch[r].count && d.count < Collision::kMaxContacts; ++k)
                d.points[d.count++] = mScratch[r].points[k];
            continue;
        }
        if (w != r) mScratch[w] = mScratch[r];
        ++w;
    }
    mScratch.resize(w);

    // Compare with the previous step: enter, stay, exit.
    size_t i = 0, j = 0;
    while (i < mPairs.size() || j < mScratch.size()) {
        if (j == mScratch.size() || (i < mPairs.size() && mPairs[i].key < mScratch[j].key)) {
            mEvents.push_back({EventKind::Exit, mPairs[i]});
            ++i;
        } else if (i == mPairs.size() || mScratch[j].key < mPairs[i].key) {
            mEvents.push_back({EventKind::Enter, mScratch[j]});
            ++j;
        } else {
            // Relative velocity is that of the first contact.
            mScratch[j].velA = mPairs[i].velA;
            mScratch[j].velB = mPairs[i].velB;
            mEvents.push_back({EventKind::Stay, mScratch[j]});
            ++i;
            ++j;
        }
    }
    std::swap(mPairs, mScratch);
}

void PhysicsWorld::dropPairsOf(const Collider& c) {
    bool any = false;
    for (size_t i = 0; i < mPairs.size();) {
        if (mPairs[i].a == &c || mPairs[i].b == &c) {
            if (!mUnloading) mEvents.push_back({EventKind::ExitRemoved, mPairs[i]});
            mPairs.erase(mPairs.begin() + static_cast<long>(i));
            any = true;
        } else {
            ++i;
        }
    }
    if (any && !mDelivering) deliverEvents();
}

namespace {
bool listening(const Component& comp) { return !comp.destroyed() && comp.isActiveAndEnabled(); }

template <class F>
void eachListener(SceneObject& obj, F&& f) {
    auto& comps = obj.components();
    size_t n = comps.size();
    for (size_t i = 0; i < n && i < comps.size(); ++i)
        if (Component* c = comps[i].get(); c && listening(*c)) f(*c);
}
}  // namespace

void PhysicsWorld::deliver(const Event& e, bool sideA) {
    Collider* self = sideA ? e.data.a : e.data.b;
    Collider* other = sideA ? e.data.b : e.data.a;
    // A collider taken out of the world hears nothing more; the other side hears its exit.
    if (!self->mImpl) return;
    if (e.kind != EventKind::ExitRemoved && !other->mImpl) return;
    SceneObject& so = self->sceneObject();
    RigidBody* body = sideA ? e.data.bodyA : e.data.bodyB;
    SceneObject* bodyObj = body ? &body->sceneObject() : nullptr;
    bool exit = e.kind == EventKind::Exit || e.kind == EventKind::ExitRemoved;
    if (e.data.trigger) {
        auto call = [&](Component& c) {
            if (e.kind == EventKind::Enter)
                c.onTriggerEnter(*other);
            else if (e.kind == EventKind::Stay)
                c.onTriggerStay(*other);
            else
                c.onTriggerExit(*other);
        };
        eachListener(so, call);
        if (bodyObj && bodyObj != &so) eachListener(*bodyObj, call);
        return;
    }
    Collision col;
    col.thisCollider = self;
    col.collider = other;
    RigidBody* ob = sideA ? e.data.bodyB : e.data.bodyA;
    col.rigidbody = ob;
    col.sceneObject = ob ? &ob->sceneObject() : &other->sceneObject();
    col.relativeVelocity = sideA ? e.data.velB - e.data.velA : e.data.velA - e.data.velB;
    col.impulse = sideA ? e.data.impulseOnA : -e.data.impulseOnA;
    if (!exit) {
        col.contactCount = e.data.count;
        for (int k = 0; k < e.data.count; ++k) {
            col.contacts[k] = e.data.points[k];
            if (!sideA) col.contacts[k].normal = -col.contacts[k].normal;
        }
    }
    auto call = [&](Component& c) {
        if (e.kind == EventKind::Enter)
            c.onCollisionEnter(col);
        else if (e.kind == EventKind::Stay)
            c.onCollisionStay(col);
        else
            c.onCollisionExit(col);
    };
    eachListener(so, call);
    if (bodyObj && bodyObj != &so) eachListener(*bodyObj, call);
}

void PhysicsWorld::deliverEvents() {
    if (mDelivering) return;
    mDelivering = true;
    // Callbacks may disable colliders: their exits join the end of this list.
    for (size_t i = 0; i < mEvents.size(); ++i) {
        Event e = mEvents[i];
        deliver(e, true);
        deliver(e, false);
    }
    mEvents.clear();
    mDelivering = false;
}

// ---------------------------------------------------------------- queries

namespace {
struct RayFilter {
    unsigned mask;
    bool triggers;
    const RigidBody* exclude;
    bool accepts(const Entry* e) const {
        if (!e || e->empty) return false;
        if (e->trigger && !triggers) return false;
        if (exclude && e->owner == exclude) return false;
        return (e->layerBits & mask) != 0;
    }
    bool acceptsCollider(const Collider* c) const {
        return (bit(PhysicsWorld::layerOf(c)) & mask) != 0;
    }
};

int childIndexOf(const btCollisionWorld::LocalRayResult& r) {
    return r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
    RayFilter f;
    btVector3 from, to;
    RaycastHit* hit;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(entryOf(static_cast<btCollisionObject*>(p->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        Collider* c = PhysicsWorld::colliderOf(r.m_collisionObject, childIndexOf(r));
        if (!f.acceptsCollider(c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        hit->normal = toVec(n.normalized());
        hit->point = toVec(from.lerp(to, r.m_hitFraction));
        hit->collider = c;
        return m_closestHitFraction;
    }
};

struct AllRays : btCollisionWorld::RayResultCallback {
    RayFilter f;
    btVector3 from, to;
    float maxDist;
    std::vector<RaycastHit>* out;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(entryOf(static_cast<btCollisionObject*>(p->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Collider* c = PhysicsWorld::colliderOf(r.m_collisionObject, childIndexOf(r));
        if (!f.acceptsCollider(c)) return m_closestHitFraction;
        // One hit per collider: the nearest.
        for (auto& h : *out)
            if (h.collider == c) {
                if (r.m_hitFraction * maxDist < h.distance) {
                    h.distance = r.m_hitFraction * maxDist;
                    h.point = toVec(from.lerp(to, r.m_hitFraction));
                }
                return m_closestHitFraction;
            }
        m_collisionObject = r.m_collisionObject;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        RaycastHit h;
        h.normal = toVec(n.normalized());
        h.point = toVec(from.lerp(to, r.m_hitFraction));
        h.distance = r.m_hitFraction * maxDist;
        h.collider = c;
        h.rigidbody = c->attachedRigidBody();
        out->push_back(h);
        return m_closestHitFraction;
    }
};

struct OverlapCb : btCollisionWorld::ContactResultCallback {
    RayFilter f;
    const btCollisionObject* query;
    std::vector<Collider*>* out;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(entryOf(static_cast<btCollisionObject*>(p->m_clientObject)));
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        bool firstIsQuery = w0->getCollisionObject() == query;
        const btCollisionObjectWrapper* w = firstIsQuery ? w1 : w0;
        Collider* c = PhysicsWorld::colliderOf(w->getCollisionObject(), firstIsQuery ? i1 : i0);
        if (f.acceptsCollider(c) && std::find(out->begin(), out->end(), c) == out->end())
            out->push_back(c);
        return 0;
    }
};
}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& dir, float maxDist, RaycastHit& hit,
                           unsigned mask, bool triggers, const RigidBody* exclude) {
    flush();
    float len = glm::length(dir);
    if (!(len > 1e-6f) || !std::isfinite(len) || !isFinite(origin) || !(maxDist > 0.0f))
        return false;
    maxDist = std::min(maxDist, 1e6f);
    Vec3 d = dir / len;
    ClosestRay cb;
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.f = {mask, triggers, exclude};
    cb.from = toBt(origin);
    cb.to = toBt(origin + d * maxDist);
    RaycastHit h;
    cb.hit = &h;
    mWorld->rayTest(cb.from, cb.to, cb);
    if (!cb.hasHit()) return false;
    h.distance = cb.m_closestHitFraction * maxDist;
    h.rigidbody = h.collider ? h.collider->attachedRigidBody() : nullptr;
    hit = h;
    return true;
}

int PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& dir, float maxDist,
                             std::vector<RaycastHit>& hits, unsigned mask, bool triggers) {
    flush();
    hits.clear();
    float len = glm::length(dir);
    if (!(len > 1e-6f) || !std::isfinite(len) || !isFinite(origin) || !(maxDist > 0.0f)) return 0;
    maxDist = std::min(maxDist, 1e6f);
    Vec3 d = dir / len;
    AllRays cb;
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.f = {mask, triggers, nullptr};
    cb.from = toBt(origin);
    cb.to = toBt(origin + d * maxDist);
    cb.maxDist = maxDist;
    cb.out = &hits;
    mWorld->rayTest(cb.from, cb.to, cb);
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(hits.size());
}

int PhysicsWorld::overlap(btConvexShape& shape, const Vec3& center, const Quat& rot,
                          std::vector<Collider*>& out, unsigned mask, bool triggers) {
    mQueryObject.setCollisionShape(&shape);
    mQueryObject.setWorldTransform(poseOf(center, rot));
    OverlapCb cb;
    cb.f = {mask, triggers, nullptr};
    cb.query = &mQueryObject;
    cb.out = &out;
    mWorld->contactTest(&mQueryObject, cb);
    return static_cast<int>(out.size());
}

int PhysicsWorld::overlapSphere(const Vec3& c, float r, std::vector<Collider*>& out, unsigned mask,
                                bool triggers) {
    flush();
    out.clear();
    if (!(r > 0.0f) || !std::isfinite(r) || !isFinite(c)) return 0;
    mQuerySphere->setUnscaledRadius(r);
    return overlap(*mQuerySphere, c, identityQuat(), out, mask, triggers);
}

int PhysicsWorld::overlapBox(const Vec3& c, const Vec3& he, const Quat& q,
                             std::vector<Collider*>& out, unsigned mask, bool triggers) {
    flush();
    out.clear();
    if (!isFinite(c) || !isFinite(he) || !(he.x > 0 && he.y > 0 && he.z > 0)) return 0;
    // A unit box scaled to the extents; the margin is kept small so thin boxes stay thin.
    mQueryBox->setLocalScaling(toBt(he));
    mQueryBox->setMargin(std::min(0.04f, 0.5f * std::min({he.x, he.y, he.z})));
    return overlap(*mQueryBox, c, glm::normalize(q), out, mask, triggers);
}

// ---------------------------------------------------------------- wheels

void PhysicsWorld::stepWheel(WheelCollider& w, float dt) {
    RigidBody* b = w.mBody;
    w.mGrounded = false;
    if (!b || !b->mImpl || b->isKinematic() || !b->mImpl->inWorld) {
        w.mCompression = 0.0f;
        return;
    }
    btRigidBody* rb = b->mImpl->rb.get();
    Transform& t = w.transform();
    Quat wr = t.rotation();
    Vec3 up = wr * vec3::up;
    Vec3 origin = t.position() + wr * w.center;
    float radius = std::max(0.01f, w.radius);
    float travel = std::max(0.0f, w.suspensionDistance);
    float len = travel + radius;
    float wheelMass = std::max(0.1f, w.mass);
    float inertia = 0.5f * wheelMass * radius * radius;

    int wl = wheelLayer();
    unsigned mask = layerMatrix()[wl & 31];
    RaycastHit rh;
    bool hit = raycast(origin, -up, len, rh, mask, false, b);

    // Drive and brake act on the spin whether grounded or not.
    w.mSpin += w.mMotorTorque / inertia * dt;
    float brake = std::max(0.0f, w.mBrakeTorque) / inertia * dt;
    w.mSpin = std::fabs(w.mSpin) <= brake ? 0.0f : w.mSpin - std::copysign(brake, w.mSpin);

    if (!hit) {
        w.mCompression = 0.0f;
        w.mSpinAngle = std::fmod(w.mSpinAngle + w.mSpin * dt * kRad2Deg, 360.0f);
        return;
    }
    w.mGrounded = true;
    float compression = std::clamp(len - rh.distance, 0.0f, len);
    w.mCompression = std::min(compression, travel);

    Vec3 com = toVec(rb->getCenterOfMassPosition());
    Vec3 vBody = toVec(rb->getVelocityInLocalPoint(toBt(rh.point - com)));
    Vec3 vGround(0.0f);
    btRigidBody* groundRb = nullptr;
    if (rh.rigidbody && rh.rigidbody->mImpl) {
        groundRb = rh.rigidbody->mImpl->rb.get();
        vGround = toVec(groundRb->getVelocityInLocalPoint(toBt(rh.point) -
                                                          groundRb->getCenterOfMassPosition()));
    }
    Vec3 v = vBody - vGround;

    // Suspension: the spring holds the sprung mass at the target point of the travel.
    int wheels = std::max(1, b->mImpl->wheelCount);
    float sprung = b->mass() / static_cast<float>(wheels);
    float g = glm::length(globalGravity()) * (b->useGravity() ? 1.0f : 0.0f);
    float target = std::clamp(w.targetPosition, 0.0f, 1.0f) * travel;
    float compressionSpeed = -glm::dot(v, up);
    float fz = w.spring * (compression - target) + sprung * g + w.damper * compressionSpeed;
    // Bottoming out: the tyre carries what the spring cannot.
    if (compression > travel) fz += w.spring * 4.0f * (compression - travel);
    fz = std::max(0.0f, fz);

    Vec3 n = rh.normal;
    Vec3 fwd = glm::angleAxis(w.mSteerAngle * kDeg2Rad, up) * (wr * vec3::forward);
    fwd = normalizeSafe(fwd - n * glm::dot(fwd, n));
    Vec3 side = normalizeSafe(glm::cross(n, fwd));
    float vf = glm::dot(v, fwd);
    float vs = glm::dot(v, side);

    // Longitudinal: slip of the tread against the ground; the reaction on the
    // spin never carries it past rolling speed within one step (keeps light wheels stable).
    float denom = std::max(std::fabs(vf), 1.0f);
    float slipF = (w.mSpin * radius - vf) / denom;
    float fx = std::copysign(w.forwardFriction.evaluate(slipF), slipF) * fz;
    float match = vf / radius;
    float after = w.mSpin - fx * radius / inertia * dt;
    if ((w.mSpin - match) * (after - match) < 0.0f) {
        fx = (w.mSpin - match) * inertia / (radius * dt);
        w.mSpin = match;
    } else {
        w.mSpin = after;
    }
    // Lateral: never more than what stops the sideways motion at the contact in
    // one step, shared among the wheels; uses the body's effective mass at the
    // contact so body roll and yaw do not make it overshoot.
    float slipS = vs / denom;
    float fy = -std::copysign(w.sidewaysFriction.evaluate(slipS), slipS) * fz;
    float invMass = rb->computeImpulseDenominator(toBt(rh.point), toBt(side));
    float cap =
        invMass > 0.0f ? 0.9f * std::fabs(vs) / (invMass * dt * static_cast<float>(wheels)) : 0.0f;
    fy = std::clamp(fy, -cap, cap);

    Vec3 force = up * fz + fwd * fx + side * fy;
    if (isFinite(force)) {
        rb->activate(true);
        rb->applyForce(toBt(force), toBt(rh.point - com));
        if (groundRb && !groundRb->isStaticOrKinematicObject()) {
            groundRb->activate(true);
            groundRb->applyForce(toBt(-force),
                                 toBt(rh.point) - groundRb->getCenterOfMassPosition());
        }
    }
    w.mSpinAngle = std::fmod(w.mSpinAngle + w.mSpin * dt * kRad2Deg, 360.0f);

    WheelHit& wh = w.mHit;
    wh.point = rh.point;
    wh.normal = n;
    wh.forwardDir = fwd;
    wh.sidewaysDir = side;
    wh.force = fz;
    wh.forwardSlip = slipF;
    wh.sidewaysSlip = slipS;
    wh.collider = rh.collider;
}

}  // namespace eng::physics_detail
