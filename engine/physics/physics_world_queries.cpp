// The Bullet world: ray casts and overlap tests.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/detail/physics_world_util.h"
#include "engine/physics/detail/ray_triangle.h"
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

// Collects the static objects (no body) whose bounds meet a box.
struct NearStatic : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        const Entry* e = entryOf(o);
        if (e && !e->owner && !e->trigger) out->push_back(o);
        return true;
    }
};

// Room around the wheel rays of a cached box: the other wheels of the car and a
// few steps of travel at speed.
constexpr float kNearMargin = 6.0f;
// Room around a body's bounds for its wheels' rays (wheels hang below the hull).
constexpr float kNearBodyMargin = 2.0f;
// Up to this many, std::sort (libstdc++'s) only sorts by insertion.
constexpr size_t kSortByInsertion = 16;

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

// Aims `cb` along the closest-hit ray from `origin` along `dir`, at most
// `maxDist` long (capped at 1000 km); false for a ray that cannot be cast.
inline __attribute__((always_inline)) bool aimClosestRay(ClosestRay& cb, const Vec3& origin,
                                                         const Vec3& dir, float& maxDist) {
    const float len = glm::length(dir);
    if (!(len > 1e-6f) || !std::isfinite(len) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z) || !(maxDist > 0.0f))
        return false;
    maxDist = std::min(maxDist, 1e6f);
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.from = toBt(origin);
    cb.to = toBt(origin + dir / len * maxDist);
    return true;
}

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

void NearStatics::cover(const btVector3& boxLo, const btVector3& boxHi, uint32_t gen,
                        btBroadphaseInterface& broadphase) {
    if (generation == gen && boxLo.x() >= lo.x() && boxLo.y() >= lo.y() && boxLo.z() >= lo.z() &&
        boxHi.x() <= hi.x() && boxHi.y() <= hi.y() && boxHi.z() <= hi.z())
        return;
    const btVector3 m(kNearMargin, kNearMargin, kNearMargin);
    lo = boxLo - m;
    hi = boxHi + m;
    generation = gen;
    objects.clear();
    NearStatic q;
    q.out = &objects;
    broadphase.aabbTest(lo, hi, q);
}

namespace {
// Whether leaf `a` of a broadphase tree comes before leaf `b` in the tree's ray walk,
// which takes a node's second child before its first.
constexpr int kMaxTreeDepth = 64;
bool walkedBefore(const btDbvtNode* a, const btDbvtNode* b) {
    std::array<const btDbvtNode*, kMaxTreeDepth> pa, pb;
    size_t na = 0, nb = 0;
    for (; a && na < pa.size(); a = a->parent) pa[na++] = a;
    for (; b && nb < pb.size(); b = b->parent) pb[nb++] = b;
    // Down from the root to where the paths part.
    while (na > 1 && nb > 1 && pa[na - 2] == pb[nb - 2]) {
        --na;
        --nb;
    }
    if (na < 2 || nb < 2) return false;  // one holds the other: not two leaves
    return pa[na - 2] == pa[na - 1]->childs[1];
}

// The broadphase's ray walk without walking it: the objects whose tree bounds the ray
// meets are the same ones (a node's bounds hold its children's, so a leaf the ray meets
// is reached), taken from the static objects near the ray and the bodies, and tested in
// the walk's order (the moving set first, then the settled one; within a set as the
// tree lies), each by Bullet's own ray test of one object.
// `eachBody(f)` calls f with the object of every body in the world.
template <class EachBody>
bool fastRayTest(ClosestRay& cb, NearStatics& near, uint32_t generation,
                 btDbvtBroadphase& broadphase, EachBody&& eachBody) {
    const RayFilter& f = cb.f;
    const btVector3& from = cb.from;
    const btVector3& to = cb.to;
    if (f.triggers) return false;  // zones carried by bodies are not kept near
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    near.cover(lo, hi, generation, broadphase);
    // As btCollisionWorld::rayTest aims its walk.
    btVector3 rayDir = to - from;
    rayDir.normalize();
    btVector3 inverse;
    unsigned signs[3];
    for (int k = 0; k < 3; ++k) {
        inverse[k] =
            rayDir[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[k];
        signs[k] = inverse[k] < 0.0;
    }
    const btScalar lambdaMax = rayDir.dot(to - from);
    const btVector3 zero(0, 0, 0);
    struct Candidate {
        btCollisionObject* object;
        const btDbvtNode* leaf;
        bool settled;
    };
    std::array<Candidate, 16> cand;
    size_t nc = 0;
    bool crowded = false;
    auto gather = [&](btCollisionObject * o) __attribute__((always_inline)) {
        auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
        if (!proxy || !proxy->leaf || !f.accepts(entryOf(o))) return;
        btVector3 bounds[2] = {proxy->leaf->volume.Mins() - zero,
                               proxy->leaf->volume.Maxs() - zero};
        btScalar tmin = 1.f;
        if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0.f, lambdaMax)) return;
        int depth = 0;
        for (const btDbvtNode* n = proxy->leaf; n; n = n->parent) ++depth;
        if (nc == cand.size() || depth > kMaxTreeDepth) {
            crowded = true;
            return;
        }
        cand[nc++] = {o, proxy->leaf, proxy->stage == btDbvtBroadphase::STAGECOUNT};
    };
    for (btCollisionObject* o : near.objects) gather(o);
    eachBody(gather);
    if (crowded) return false;
    // Few: sorted by insertion, in the walk's order.
    for (size_t i = 1; i < nc; ++i)
        for (size_t j = i; j > 0; --j) {
            const Candidate& x = cand[j - 1];
            const Candidate& y = cand[j];
            const bool before = x.settled != y.settled ? y.settled == false && x.settled
                                                       : walkedBefore(y.leaf, x.leaf);
            if (!before) break;
            std::swap(cand[j - 1], cand[j]);
        }
    btTransform fromT, toT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    for (size_t i = 0; i < nc; ++i) {
        if (cb.m_closestHitFraction == btScalar(0.f)) break;  // as the walk stops testing
        btCollisionObject* o = cand[i].object;
        btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(),
                                        o->getWorldTransform(), cb);
    }
    return true;
}
}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& dir, float maxDist, RaycastHit& hit,
                           unsigned mask, bool triggers, const RigidBody* exclude) {
    return closestRay(origin, dir, maxDist, hit, mask, triggers, exclude, true);
}

bool PhysicsWorld::closestRay(const Vec3& origin, const Vec3& dir, float maxDist, RaycastHit& hit,
                              unsigned mask, bool triggers, const RigidBody* exclude, bool fast) {
    flush();
    ClosestRay cb;
    if (!aimClosestRay(cb, origin, dir, maxDist)) return false;
    cb.f = {mask, triggers, exclude};
    RaycastHit h;
    cb.hit = &h;
    auto eachBody = [this](auto&& f) {
        for (RigidBody* b : mBodies)
            if (b->mImpl->inWorld) f(b->mImpl->rb.get());
    };
    if (!fast || !fastRayTest(cb, mNearRays, mStaticGeneration, *mBroadphase, eachBody))
        mWorld->rayTest(cb.from, cb.to, cb);
    if (!cb.hasHit()) return false;
    h.distance = cb.m_closestHitFraction * maxDist;
    h.rigidbody = h.collider ? h.collider->attachedRigidBody() : nullptr;
    hit = h;
    return true;
}

const btTransform& PhysicsWorld::staticToLocal(const btCollisionObject* obj, uint32_t generation) {
    ColliderImpl& ci = *entryOf(obj)->collider->mImpl;
    if (ci.toLocalGeneration != generation) {
        ci.toLocal = obj->getWorldTransform().inverse();
        ci.toLocalGeneration = generation;
    }
    return ci.toLocal;
}

namespace {
// A shortened ray's results handed on in the terms of the whole ray.
struct ScaledRay : btCollisionWorld::RayResultCallback {
    ClosestRay* inner = nullptr;
    btScalar scale = 1;  // the whole ray's fraction at this ray's end
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        r.m_hitFraction *= scale;
        inner->addSingleResult(r, normalInWorld);
        m_closestHitFraction = inner->m_closestHitFraction / scale;
        return m_closestHitFraction;
    }
};

// A ray against a triangle mesh as Bullet's own ray test does it, but with the
// mesh's tree searched by the ray's bounds alone: for the short, steep rays of
// wheels the bounds are thin and the tree's quantized box test is all a node
// needs. The triangles are tested by the same ray test, in the same tree order.
struct MeshRay : btTriangleRaycastCallback {
    MeshRay(const btVector3& from, const btVector3& to, unsigned flags)
        : btTriangleRaycastCallback(from, to, flags) {}
    const btCollisionObject* object = nullptr;
    btCollisionWorld::RayResultCallback* out = nullptr;
    btScalar reportHit(const btVector3& normal, btScalar fraction, int part,
                       int triangle) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = part;
        info.m_triangleIndex = triangle;
        const btVector3 n = object->getWorldTransform().getBasis() * normal;
        btCollisionWorld::LocalRayResult r(object, &info, n, fraction);
        return out->addSingleResult(r, true);
    }
};

bool quantizedOverlap(const unsigned short* lo0, const unsigned short* hi0,
                      const unsigned short* lo1, const unsigned short* hi1) {
    return lo0[0] <= hi1[0] && hi0[0] >= lo1[0] && lo0[1] <= hi1[1] && hi0[1] >= lo1[1] &&
           lo0[2] <= hi1[2] && hi0[2] >= lo1[2];
}

// Room around a wheel ray's bounds of a ground patch, and ahead of it along the
// body's motion: at traffic speeds a patch serves a wheel for a dozen steps.
constexpr float kPatchMargin = 1.5f;
constexpr float kPatchLead = 0.25f;    // seconds of travel
constexpr float kPatchMaxLead = 6.0f;  // metres
// Room for the patches of road meshes (at most ~50 triangles on the roads of the game);
// a patch with more is not kept, its rays walk the tree.
constexpr size_t kPatchMaxTriangles = 64;
static_assert(kPatchMaxTriangles <= 64, "a patch's slices hold its triangles as bits");
// Patches a body keeps: its wheels over one mesh each, or over the seam of two.
constexpr size_t kPatchesPerBody = 8;
static_assert(kPatchesPerBody <= 16, "a wheel's hint holds patch indices in four bits");

// The leaves of the mesh's tree that meet the quantized box, in the order of the
// tree's own stackless walk, with their triangles as the tree hands them to a callback.
void gatherPatch(btBvhTriangleMeshShape& mesh, btOptimizedBvh& bvh, MeshPatch& patch) {
    patch.tris.clear();
    patch.overflow = false;
    for (auto& axis : patch.startsBy) axis.fill(0);
    for (auto& axis : patch.endsFrom) axis.fill(0);
    const auto& nodes = bvh.getQuantizedNodeArray();
    if (nodes.size() == 0) return;
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    const btStridingMeshInterface& mi = *mesh.getMeshInterface();
    const btVector3& scaling = mi.getScaling();
    // The arrays of the part in hand, locked while its leaves come (one part, mostly).
    int locked = -1;
    const unsigned char *vb = nullptr, *ib = nullptr;
    int nv = 0, stride = 0, istride = 0, nf = 0;
    PHY_ScalarType vt = PHY_FLOAT, it = PHY_INTEGER;
    auto unlock = [&] {
        if (locked >= 0) mi.unLockReadOnlyVertexBase(locked);
        locked = -1;
    };
    for (int i = 0; i < end && i < nodes.size();) {
        const btQuantizedBvhNode& n = nodes[i];
        const bool overlap =
            quantizedOverlap(patch.lo, patch.hi, n.m_quantizedAabbMin, n.m_quantizedAabbMax);
        const bool leaf = n.isLeafNode();
        if (leaf && overlap) {
            if (patch.tris.size() == kPatchMaxTriangles) {
                unlock();
                patch.tris.clear();
                patch.overflow = true;
                return;
            }
            MeshPatch::Triangle& t = patch.tris.emplace_back();
            t.part = n.getPartId();
            t.index = n.getTriangleIndex();
            for (int k = 0; k < 3; ++k) {
                t.lo[k] = n.m_quantizedAabbMin[k];
                t.hi[k] = n.m_quantizedAabbMax[k];
            }
            if (t.part != locked) {
                unlock();
                mi.getLockedReadOnlyVertexIndexBase(&vb, nv, vt, stride, &ib, istride, nf, it,
                                                    t.part);
                locked = t.part;
            }
            const unsigned char* tri = ib + static_cast<ptrdiff_t>(t.index) * istride;
            btVector3 corners[3];
            for (int j = 0; j < 3; ++j) {
                const unsigned v = it == PHY_SHORT     ? reinterpret_cast<const uint16_t*>(tri)[j]
                                   : it == PHY_INTEGER ? reinterpret_cast<const uint32_t*>(tri)[j]
                                                       : tri[j];
                const unsigned char* at = vb + static_cast<ptrdiff_t>(v) * stride;
                for (int k = 0; k < 3; ++k)
                    corners[j][k] =
                        (vt == PHY_FLOAT ? reinterpret_cast<const float*>(at)[k]
                                         : btScalar(reinterpret_cast<const double*>(at)[k])) *
                        scaling[k];
            }
            t.ray.set(corners[0], corners[1], corners[2]);
        }
        i += overlap || leaf ? 1 : n.getEscapeIndex();
    }
    unlock();
    // Per axis, the slices of the box each triangle's bounds meet: from its first one on
    // it is in startsBy, up to its last one in endsFrom.
    for (int k = 0; k < 3; ++k) {
        const unsigned width = static_cast<unsigned>(patch.hi[k] - patch.lo[k]);
        unsigned shift = 0;
        while ((width >> shift) >= MeshPatch::kSlices) ++shift;
        patch.sliceShift[k] = static_cast<uint8_t>(shift);
        for (size_t j = 0; j < patch.tris.size(); ++j) {
            const MeshPatch::Triangle& t = patch.tris[j];
            const unsigned first =
                static_cast<unsigned>(std::max(t.lo[k], patch.lo[k]) - patch.lo[k]) >> shift;
            const unsigned last =
                static_cast<unsigned>(std::min(t.hi[k], patch.hi[k]) - patch.lo[k]) >> shift;
            const uint64_t bit = uint64_t(1) << j;
            patch.startsBy[k][first] |= bit;
            patch.endsFrom[k][last] |= bit;
        }
        // Each slice's own starts and ends spread on to the slices after and before it.
        for (unsigned b = 1; b < MeshPatch::kSlices; ++b)
            patch.startsBy[k][b] |= patch.startsBy[k][b - 1];
        for (unsigned b = MeshPatch::kSlices - 1; b > 0; --b)
            patch.endsFrom[k][b - 1] |= patch.endsFrom[k][b];
    }
}

// A wheel ray against a static triangle mesh. The triangles the tree's walk would
// hand to the ray test come from the body's patch of that mesh around the ray (the
// leaves whose bounds meet the ray's, in the same order), so the hit is the same
// without walking the tree for every ray of every step. `scaled` hands the hits on
// to `cb` in the terms of the whole ray, `from` to `to` being its first `scale`.
void meshRayTest(const btVector3& from, const btVector3& to, btCollisionObject* o,
                 ScaledRay& scaled, BodyImpl& bi, uint32_t step, uint32_t generation,
                 size_t& hint) {
    ClosestRay& cb = *scaled.inner;
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(o->getCollisionShape());
    const btTransform& toLocal = PhysicsWorld::staticToLocal(o, generation);
    const btVector3 lf = toLocal * from, lt = toLocal * to;
    btVector3 lo = lf, hi = lf;
    lo.setMin(lt);
    hi.setMax(lt);
    btOptimizedBvh* bvh = mesh->getOptimizedBvh();
    // Off the patches: the tree's own walk, through Bullet's triangle callback.
    auto walkTree = [&] {
        MeshRay ray(lf, lt, scaled.m_flags);
        ray.object = o;
        ray.out = &scaled;
        ray.m_hitFraction = scaled.m_closestHitFraction;
        mesh->processAllTriangles(&ray, lo, hi);
    };
    if (!bvh || !bvh->isQuantized()) {
        walkTree();
        return;
    }
    unsigned short qlo[3], qhi[3];
    bvh->quantizeWithClamp(qlo, lo, 0);
    bvh->quantizeWithClamp(qhi, hi, 1);
    // An object that left the world (or was rebuilt) and one now at its address differ
    // in when they joined it; a patch's object is only compared, never read.
    const uint32_t joined = entryOf(o)->joined;
    auto holds = [&](const MeshPatch& p) __attribute__((always_inline)) {
        return p.object == o && p.joined == joined && p.lo[0] <= qlo[0] && p.lo[1] <= qlo[1] &&
               p.lo[2] <= qlo[2] && qhi[0] <= p.hi[0] && qhi[1] <= p.hi[1] && qhi[2] <= p.hi[2];
    };
    MeshPatch* patch = nullptr;
    // The patches of the wheel's last two rays first (its ground and what lies under it):
    // the hint holds their indices, the last one in its low four bits.
    const size_t last = hint & 0xf, before = (hint >> 4) & 0xf;
    if (last < bi.patches.size() && holds(bi.patches[last])) {
        patch = &bi.patches[last];
    } else if (before < bi.patches.size() && holds(bi.patches[before])) {
        patch = &bi.patches[before];
        hint = last << 4 | before;
    }
    if (!patch) {
        MeshPatch* spare = nullptr;  // the longest unused
        for (MeshPatch& p : bi.patches) {
            if (holds(p)) {
                patch = &p;
                break;
            }
            if (!spare || p.used < spare->used) spare = &p;
        }
        if (!patch) {
            if (bi.patches.size() < kPatchesPerBody) {
                bi.patches.reserve(kPatchesPerBody);
                spare = &bi.patches.emplace_back();
                spare->tris.reserve(kPatchMaxTriangles);
            }
            patch = spare;
            patch->object = o;
            patch->joined = joined;
            const btVector3 m(kPatchMargin, kPatchMargin, kPatchMargin);
            btVector3 plo = lo - m, phi = hi + m;
            btVector3 lead = toLocal.getBasis() * bi.rb->getLinearVelocity() * kPatchLead;
            if (lead.length2() > kPatchMaxLead * kPatchMaxLead)
                lead *= kPatchMaxLead / lead.length();
            for (int k = 0; k < 3; ++k) (lead[k] > 0 ? phi : plo)[k] += lead[k];
            bvh->quantizeWithClamp(patch->lo, plo, 0);
            bvh->quantizeWithClamp(patch->hi, phi, 1);
            gatherPatch(*mesh, *bvh, *patch);
        }
        hint = last << 4 | static_cast<size_t>(patch - bi.patches.data());
    }
    patch->used = step;
    if (patch->overflow) {
        walkTree();
        return;
    }
    // The triangles in the ray's slices of the patch (those that start by its last one
    // and end from its first one on), in tree order; of those, the ones whose bounds meet
    // the ray's are tested, as the tree's walk would.
    uint64_t near = ~uint64_t(0);
    for (int k = 0; k < 3; ++k) {
        const unsigned shift = patch->sliceShift[k];
        const unsigned first = static_cast<unsigned>(qlo[k] - patch->lo[k]) >> shift;
        const unsigned last = static_cast<unsigned>(qhi[k] - patch->lo[k]) >> shift;
        near &= patch->startsBy[k][last] & patch->endsFrom[k][first];
    }
    if (!near) return;
    // Each hit goes on as Bullet's callbacks hand it: scaled to the whole ray, kept when
    // nearer than the closest so far and of a layer the ray meets.
    const btScalar scale = scaled.scale;
    btScalar hitFraction = scaled.m_closestHitFraction;
    while (near) {
        const int i = std::countr_zero(near);
        near &= near - 1;
        const MeshPatch::Triangle& t = patch->tris[static_cast<size_t>(i)];
        if (!quantizedOverlap(qlo, qhi, t.lo, t.hi)) continue;
        rayTriangle(lf, lt, scaled.m_flags, hitFraction, t.ray,
                    [&](const btVector3& normal, btScalar fraction) {
                        const btScalar whole = fraction * scale;
                        if (!(whole >= cb.m_closestHitFraction)) {
                            Collider* c = PhysicsWorld::colliderOf(o, t.index);
                            if (cb.f.acceptsCollider(c)) {
                                const btVector3 n = o->getWorldTransform().getBasis() * normal;
                                cb.m_closestHitFraction = whole;
                                cb.m_collisionObject = o;
                                cb.hit->normal = toVec(n.normalized());
                                cb.hit->point = toVec(cb.from.lerp(cb.to, whole));
                                cb.hit->collider = c;
                            }
                        }
                        scaled.m_closestHitFraction = cb.m_closestHitFraction / scale;
                        return scaled.m_closestHitFraction;
                    });
    }
}

}  // namespace

bool PhysicsWorld::wheelRaycast(RigidBody& b, const Vec3& origin, const Vec3& dir, float maxDist,
                                RaycastHit& hit, unsigned mask, const btCollisionObject* first,
                                size_t& patchHint) {
    BodyImpl& bi = *b.mImpl;
    ClosestRay cb;
    if (!aimClosestRay(cb, origin, dir, maxDist)) return false;
    cb.f = {mask, false, &b};
    RaycastHit h;
    cb.hit = &h;
    btVector3 lo = cb.from, hi = cb.from;
    lo.setMin(cb.to);
    hi.setMax(cb.to);
    bi.nearStatic.cover(lo, hi, mStaticGeneration, *mBroadphase);
    // What the ray's bounds meet, the nearest along the ray first: once a hit is found
    // the ray ends there, and surfaces beyond it (the ground under the road) drop out
    // on their bounds alone.
    struct Candidate {
        btCollisionObject* object;
        btScalar key;
    };
    std::array<Candidate, 24> cand;
    size_t nc = 0;
    bool overflow = false;
    const btVector3 rayDir = cb.to - cb.from;
    auto gather = [&](btCollisionObject * o) __attribute__((always_inline)) {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!p || !TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax)) return;
        if (!cb.f.accepts(entryOf(o))) return;
        if (nc == cand.size()) {
            overflow = true;
            return;
        }
        // The bounds' corner nearest the ray's start, along the ray.
        const btVector3 corner(rayDir.x() < 0 ? p->m_aabbMax.x() : p->m_aabbMin.x(),
                               rayDir.y() < 0 ? p->m_aabbMax.y() : p->m_aabbMin.y(),
                               rayDir.z() < 0 ? p->m_aabbMax.z() : p->m_aabbMin.z());
        cand[nc++] = {o, o == first ? -BT_LARGE_FLOAT : rayDir.dot(corner)};
    };
    for (btCollisionObject* o : bi.nearStatic.objects) gather(o);
    // Other bodies: those near this one (found once a step), unless the ray reaches out
    // of that padded box.
    if (bi.nearBodiesStep != mStepIndex) {
        bi.nearBodiesStep = mStepIndex;
        bi.nearBodies.clear();
        const btBroadphaseProxy* self = bi.rb->getBroadphaseHandle();
        const btVector3 m(kNearBodyMargin, kNearBodyMargin, kNearBodyMargin);
        bi.nearBodiesMin = self->m_aabbMin - m;
        bi.nearBodiesMax = self->m_aabbMax + m;
        if (mBodyBoundsStep != mStepIndex) {
            // The bodies' bounds stay as they are through the wheels' part of the step:
            // taken once, in one array, for every body's search.
            mBodyBoundsStep = mStepIndex;
            mBodyBounds.clear();
            btVector3 spreadLo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
            btVector3 spreadHi = -spreadLo;
            for (RigidBody* other : mBodies) {
                if (!other->mImpl->inWorld) continue;
                if (const btBroadphaseProxy* p = other->mImpl->rb->getBroadphaseHandle()) {
                    mBodyBounds.push_back({p->m_aabbMin, p->m_aabbMax, other});
                    spreadLo.setMin(p->m_aabbMin);
                    spreadHi.setMax(p->m_aabbMax);
                }
            }
            // The axis the bodies spread along most (a road's): most are far along it.
            const btVector3 spread = spreadHi - spreadLo;
            mBodySpreadAxis = spread.x() >= spread.y() && spread.x() >= spread.z() ? 0
                              : spread.y() >= spread.z()                           ? 1
                                                                                   : 2;
        }
        // Those parted along the spread axis first, on the same comparisons as the full
        // test makes there.
        const int a = mBodySpreadAxis;
        const btScalar alo = bi.nearBodiesMin[a], ahi = bi.nearBodiesMax[a];
        for (const BodyBounds& o : mBodyBounds)
            if (!(alo > o.hi[a] || ahi < o.lo[a]) && o.body != &b &&
                TestAabbAgainstAabb2(bi.nearBodiesMin, bi.nearBodiesMax, o.lo, o.hi))
                bi.nearBodies.push_back(o.body);
    }
    const bool inside = lo.x() >= bi.nearBodiesMin.x() && lo.y() >= bi.nearBodiesMin.y() &&
                        lo.z() >= bi.nearBodiesMin.z() && hi.x() <= bi.nearBodiesMax.x() &&
                        hi.y() <= bi.nearBodiesMax.y() && hi.z() <= bi.nearBodiesMax.z();
    if (inside) {
        for (RigidBody* other : bi.nearBodies) gather(other->mImpl->rb.get());
    } else {
        for (RigidBody* other : mBodies)
            if (other != &b && other->mImpl->inWorld) gather(other->mImpl->rb.get());
    }
    const auto byKey = [](const Candidate& x, const Candidate& y) { return x.key < y.key; };
    if (nc <= kSortByInsertion) {
        // Mostly one or two: std::sort's insertion step, which is all it does for so few,
        // written out here without the call (the same moves, so the same order).
        for (size_t i = 1; i < nc; ++i) {
            const Candidate c = cand[i];
            size_t j = i;
            if (byKey(c, cand[0]))
                for (; j > 0; --j) cand[j] = cand[j - 1];
            else
                for (; byKey(c, cand[j - 1]); --j) cand[j] = cand[j - 1];
            cand[j] = c;
        }
    } else {
        std::sort(cand.begin(), cand.begin() + static_cast<long>(nc), byKey);
    }
    ScaledRay scaled;
    scaled.inner = &cb;
    scaled.m_flags = cb.m_flags;
    for (size_t i = 0; i < nc; ++i) {
        // The ray up to the closest hit so far; fractions handed on in the whole ray's terms.
        btCollisionObject* o = cand[i].object;
        const btScalar f = cb.m_closestHitFraction;
        if (!(f > 0)) break;  // a hit at the start: nothing comes closer
        const btVector3 end = cb.from.lerp(cb.to, f);
        btVector3 slo = cb.from, shi = cb.from;
        slo.setMin(end);
        shi.setMax(end);
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(slo, shi, p->m_aabbMin, p->m_aabbMax)) continue;
        scaled.scale = f;
        scaled.m_closestHitFraction = 1;
        if (o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            meshRayTest(cb.from, end, o, scaled, bi, mStepIndex, mStaticGeneration, patchHint);
        } else {
            const btTransform from(btMatrix3x3::getIdentity(), cb.from);
            const btTransform to(btMatrix3x3::getIdentity(), end);
            btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(),
                                            o->getWorldTransform(), scaled);
        }
    }
    if (overflow) {
        // Crowded: every candidate over the whole ray (the ones above again, harmlessly).
        const btTransform from(btMatrix3x3::getIdentity(), cb.from);
        const btTransform to(btMatrix3x3::getIdentity(), cb.to);
        auto test = [&](btCollisionObject* o) {
            const btBroadphaseProxy* p = o->getBroadphaseHandle();
            if (p && TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax) &&
                cb.f.accepts(entryOf(o)))
                btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(),
                                                o->getWorldTransform(), cb);
        };
        for (btCollisionObject* o : bi.nearStatic.objects) test(o);
        for (RigidBody* other : mBodies)
            if (other != &b && other->mImpl->inWorld) test(other->mImpl->rb.get());
    }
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
