// The Bullet world: ray casts and overlap tests.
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

namespace {
// Collects the static objects (no body) whose bounds meet a box.
struct NearStatic : btBroadphaseAabbCallback {
    std::vector<BodyImpl::NearObject>* out;
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        const Entry* e = entryOf(o);
        if (e && !e->owner && !e->trigger) out->push_back({o, 0, -1});
        return true;
    }
};

// Keeps the triangles of a static mesh that lie within the box.
struct NearTriangles : btTriangleCallback {
    std::vector<BodyImpl::NearTriangle>* out;
    void processTriangle(btVector3* t, int part, int index) override {
        BodyImpl::NearTriangle n;
        for (int k = 0; k < 3; ++k) n.v[k] = t[k];
        n.lo = n.hi = t[0];
        n.lo.setMin(t[1]);
        n.lo.setMin(t[2]);
        n.hi.setMax(t[1]);
        n.hi.setMax(t[2]);
        n.part = part;
        n.index = index;
        out->push_back(n);
    }
};

// Bullet's own triangle ray test, reporting as its ray test of a mesh does.
struct MeshRay : btTriangleRaycastCallback {
    btCollisionWorld::RayResultCallback* result = nullptr;
    const btCollisionObject* object = nullptr;
    MeshRay(const btVector3& from, const btVector3& to, unsigned flags)
        : btTriangleRaycastCallback(from, to, flags) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int index) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = part;
        info.m_triangleIndex = index;
        btCollisionWorld::LocalRayResult r(
            object, &info, object->getWorldTransform().getBasis() * normal, fraction);
        return result->addSingleResult(r, true);
    }
};

// Room around the wheel rays of a cached box: the other wheels of the car and a
// few steps of travel at speed.
constexpr float kNearMargin = 6.0f;
}  // namespace

bool PhysicsWorld::wheelRaycast(RigidBody& b, const Vec3& origin, const Vec3& dir, float maxDist,
                                RaycastHit& hit, unsigned mask) {
    BodyImpl& bi = *b.mImpl;
    const float len = glm::length(dir);
    if (!(len > 1e-6f) || !std::isfinite(len) || !isFinite(origin) || !(maxDist > 0.0f))
        return false;
    maxDist = std::min(maxDist, 1e6f);
    Vec3 d = dir / len;
    ClosestRay cb;
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.f = {mask, false, &b};
    cb.from = toBt(origin);
    cb.to = toBt(origin + d * maxDist);
    RaycastHit h;
    cb.hit = &h;
    btVector3 lo = cb.from, hi = cb.from;
    lo.setMin(cb.to);
    hi.setMax(cb.to);
    if (bi.nearGeneration != mStaticGeneration ||
        !(lo.x() >= bi.nearMin.x() && lo.y() >= bi.nearMin.y() && lo.z() >= bi.nearMin.z() &&
          hi.x() <= bi.nearMax.x() && hi.y() <= bi.nearMax.y() && hi.z() <= bi.nearMax.z())) {
        const btVector3 m(kNearMargin, kNearMargin, kNearMargin);
        bi.nearMin = lo - m;
        bi.nearMax = hi + m;
        bi.nearGeneration = mStaticGeneration;
        bi.nearStatic.clear();
        bi.nearTriangles.clear();
        NearStatic q;
        q.out = &bi.nearStatic;
        mBroadphase->aabbTest(bi.nearMin, bi.nearMax, q);
        // Triangle meshes: their triangles in the box, so a ray skips the mesh's tree.
        for (BodyImpl::NearObject& n : bi.nearStatic) {
            const btCollisionShape* shape = n.object->getCollisionShape();
            if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
            btVector3 llo, lhi;
            btTransformAabb(bi.nearMin, bi.nearMax, 0, n.object->getWorldTransform().inverse(), llo,
                            lhi);
            n.first = static_cast<int>(bi.nearTriangles.size());
            NearTriangles t;
            t.out = &bi.nearTriangles;
            static_cast<const btConcaveShape*>(shape)->processAllTriangles(&t, llo, lhi);
            n.count = static_cast<int>(bi.nearTriangles.size()) - n.first;
        }
    }
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(cb.from);
    to.setOrigin(cb.to);
    auto test = [&](btCollisionObject* o) {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!p || !TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax)) return;
        if (!cb.f.accepts(entryOf(o))) return;
        btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(),
                                        cb);
    };
    for (const BodyImpl::NearObject& n : bi.nearStatic) {
        if (n.count < 0) {
            test(n.object);
            continue;
        }
        btCollisionObject* o = n.object;
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!p || !TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax)) continue;
        if (!cb.f.accepts(entryOf(o))) continue;
        const btTransform inv = o->getWorldTransform().inverse();
        const btVector3 fromL = inv * cb.from, toL = inv * cb.to;
        btVector3 rlo = fromL, rhi = fromL;
        rlo.setMin(toL);
        rhi.setMax(toL);
        MeshRay ray(fromL, toL, cb.m_flags);
        ray.result = &cb;
        ray.object = o;
        for (int k = n.first; k < n.first + n.count; ++k) {
            BodyImpl::NearTriangle& t = bi.nearTriangles[static_cast<size_t>(k)];
            if (!TestAabbAgainstAabb2(rlo, rhi, t.lo, t.hi)) continue;
            ray.m_hitFraction = cb.m_closestHitFraction;
            btVector3 v[3] = {t.v[0], t.v[1], t.v[2]};
            ray.processTriangle(v, t.part, t.index);
        }
    }
    for (RigidBody* other : mBodies)
        if (other != &b && other->mImpl->inWorld) test(other->mImpl->rb.get());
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

}  // namespace eng::physics_detail
