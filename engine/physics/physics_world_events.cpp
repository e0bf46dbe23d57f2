// The Bullet world: touching pairs gathered after each step, and their events.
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

// Points closer than this count as touching (Bullet keeps points a little apart).
// A point further apart that the solver pushed on touches too: a fast body meets a
// thin one through such a point, and that hit must not go unreported.
constexpr float kContactSlop = 0.01f;

}  // namespace

// ---------------------------------------------------------------- events

namespace {
uint64_t pairKey(uint32_t sa, uint32_t sb) {
    return (static_cast<uint64_t>(std::min(sa, sb)) << 32) | std::max(sa, sb);
}
}  // namespace

PhysicsWorld::PairData* PhysicsWorld::scratchPair(const btCollisionObject* o0,
                                                  const btCollisionObject* o1, Collider* c0,
                                                  Collider* c1, bool trigger, size_t first,
                                                  bool& swap) {
    if (!c0 || !c1 || !c0->mImpl || !c1->mImpl) return nullptr;
    int l0 = c0->mImpl->layer, l1 = c1->mImpl->layer;
    if (!(layerMatrix()[l0 & 31] & bit(l1))) return nullptr;
    if (!mIgnored.empty() && pairIgnored(c0, c1)) return nullptr;
    swap = c0->mImpl->serial > c1->mImpl->serial;
    Collider* a = swap ? c1 : c0;
    Collider* b = swap ? c0 : c1;
    uint64_t key = pairKey(a->mImpl->serial, b->mImpl->serial);
    for (size_t k = first; k < mScratch.size(); ++k)
        if (mScratch[k].key == key) return &mScratch[k];
    mScratch.emplace_back();
    PairData* pd = &mScratch.back();
    pd->key = key;
    pd->a = a;
    pd->b = b;
    pd->trigger = trigger;
    Entry* ea = entryOf(swap ? o1 : o0);
    Entry* eb = entryOf(swap ? o0 : o1);
    pd->bodyA = ea->owner;
    pd->bodyB = eb->owner;
    pd->velA = (ea->body && ea->body->mImpl) ? ea->body->mImpl->prevVelocity : Vec3(0.0f);
    pd->velB = (eb->body && eb->body->mImpl) ? eb->body->mImpl->prevVelocity : Vec3(0.0f);
    return pd;
}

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
            // A point the solver pushed on counts as touching, even a few cm apart.
            if (trigger ? pt.getDistance() > 0.0f
                        : pt.getDistance() > kContactSlop && !(pt.getAppliedImpulse() > 0.0f))
                continue;
            bool swap = false;
            PairData* pd = scratchPair(o0, o1, colliderOf(o0, pt.m_index0),
                                       colliderOf(o1, pt.m_index1), trigger, firstOfManifold, swap);
            if (!pd) continue;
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
    // Zone pairs tested by overlap only have no manifold: their meeting child pairs.
    btBroadphasePairArray& bp = mWorld->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < bp.size(); ++i) {
        const btBroadphasePair& p = bp[i];
        const ZoneState st = zoneState(p);
        if (!st.overlapOnly || st.mask == 0 || p.m_algorithm) continue;
        auto* o0 = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
        if (!entryOf(o0) || !entryOf(o1)) continue;
        auto children = [](const btCollisionShape* s) {
            return s->isCompound() ? static_cast<const btCompoundShape*>(s)->getNumChildShapes()
                                   : 1;
        };
        const int n0 = children(o0->getCollisionShape());
        const int n1 = children(o1->getCollisionShape());
        const size_t first = mScratch.size();
        for (uint32_t m = zoneMeets(st.mask, n0 * n1); m != 0; m &= m - 1) {
            const int b = __builtin_ctz(m);
            bool swap = false;
            scratchPair(o0, o1, colliderOf(o0, b / n1), colliderOf(o1, b % n1), true, first, swap);
        }
    }
    sortScratch();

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

// Whether the object is active in the hierarchy changes only in a callback: it is
// found at the first component that hears the event, and again after each call.
// Components known to leave the callback to their base are passed over. Returns
// whether any component has the callback (enabled or not, the object active or not).
template <class F>
bool eachListener(SceneObject& obj, Component::ContactCallback cb, F&& f) {
    auto& comps = obj.components();
    size_t n = comps.size();
    int active = -1;
    for (size_t i = 0; i < n && i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c || !c->hearsContact(cb)) continue;
        if (active < 0) active = obj.activeInHierarchy();
        if (!active) return true;
        if (c->destroyed() || !c->enabled()) continue;
        f(*c);
        active = obj.activeInHierarchy();
    }
    return active >= 0;
}

// The collider's note of the callbacks its object and its body's object lack, made
// afresh when a component was attached anywhere or the body changed; null once the
// collider left the world.
uint16_t* deafNote(ColliderImpl* ci, RigidBody* body) {
    if (!ci) return nullptr;
    const uint64_t attached = SceneObject::attachCount();
    if (ci->deafAttachCount != attached || ci->deafBody != body) {
        ci->deafAttachCount = attached;
        ci->deafBody = body;
        ci->deaf = 0;
    }
    return &ci->deaf;
}

// The event to the object and then to its body's object, skipping either where the
// note says no component has the callback; a look that finds none notes it (no
// callback ran then, so the note is still the collider's own). `self`: the collider's
// link to its world data, read again after callbacks.
template <class F>
void toListeners(ColliderImpl* const& self, SceneObject& so, RigidBody* body, SceneObject* bodyObj,
                 Component::ContactCallback cb, F&& f) {
    uint16_t* note = deafNote(self, body);
    if ((!note || !(*note & cb)) && !eachListener(so, cb, f) && note) *note |= cb;
    if (!bodyObj || bodyObj == &so) return;
    note = deafNote(self, body);  // the callbacks may have changed what it knows
    const uint16_t bodyBit = uint16_t(cb << 8);
    if (note && (*note & bodyBit)) return;
    if (!eachListener(*bodyObj, cb, f) && note) *note |= bodyBit;
}

// Whether the collider's note alone says no component of its object `so`, nor of its
// body's object, has the callback: toListeners would then look no further and change
// nothing. `ci`: the collider's world data.
bool deafSide(const ColliderImpl* ci, const SceneObject& so, const RigidBody* body,
              Component::ContactCallback cb) {
    if (!ci || ci->deafAttachCount != SceneObject::attachCount() || ci->deafBody != body ||
        !(ci->deaf & cb))
        return false;
    return !body || &body->sceneObject() == &so || (ci->deaf & uint16_t(cb << 8));
}

Component::ContactCallback zoneCallback(PhysicsWorld::EventKind kind) {
    return kind == PhysicsWorld::EventKind::Enter  ? Component::kTriggerEnter
           : kind == PhysicsWorld::EventKind::Stay ? Component::kTriggerStay
                                                   : Component::kTriggerExit;
}
}  // namespace

void PhysicsWorld::deliverZone(const ZoneEvent& e, bool sideA) {
    Collider* self = sideA ? e.a : e.b;
    Collider* other = sideA ? e.b : e.a;
    if (!self->mImpl) return;
    if (e.kind != EventKind::ExitRemoved && !other->mImpl) return;
    SceneObject& so = self->sceneObject();
    RigidBody* body = sideA ? e.bodyA : e.bodyB;
    SceneObject* bodyObj = body ? &body->sceneObject() : nullptr;
    const Component::ContactCallback cb = zoneCallback(e.kind);
    auto call = [&](Component& c) {
        if (e.kind == EventKind::Enter)
            c.onTriggerEnter(*other);
        else if (e.kind == EventKind::Stay)
            c.onTriggerStay(*other);
        else
            c.onTriggerExit(*other);
    };
    toListeners(self->mImpl, so, body, bodyObj, cb, call);
}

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
    const Component::ContactCallback cb = e.kind == EventKind::Enter  ? Component::kCollisionEnter
                                          : e.kind == EventKind::Stay ? Component::kCollisionStay
                                                                      : Component::kCollisionExit;
    // The record is made for the first component that hears it.
    Collision col;
    bool made = false;
    auto make = [&] {
        made = true;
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
    };
    auto call = [&](Component& c) {
        if (!made) make();
        if (e.kind == EventKind::Enter)
            c.onCollisionEnter(col);
        else if (e.kind == EventKind::Stay)
            c.onCollisionStay(col);
        else
            c.onCollisionExit(col);
    };
    toListeners(self->mImpl, so, body, bodyObj, cb, call);
}

void PhysicsWorld::deliverEvents() {
    if (mDelivering) return;
    mDelivering = true;
    // Callbacks may disable colliders: their exits join the end of this list.
    for (size_t i = 0; i < mEvents.size(); ++i) {
        // Copied, as the list may grow meanwhile; a zone event needs only who met whom.
        if (mEvents[i].data.trigger) {
            const PairData& d = mEvents[i].data;
            const ZoneEvent z{mEvents[i].kind, d.a, d.b, d.bodyA, d.bodyB};
            // Most zone pairs stay among objects that listen to nothing: passed over
            // on the notes alone (read again after the first side's callbacks).
            const Component::ContactCallback cb = zoneCallback(z.kind);
            if (!deafSide(z.a->mImpl, z.a->sceneObject(), z.bodyA, cb)) deliverZone(z, true);
            if (!deafSide(z.b->mImpl, z.b->sceneObject(), z.bodyB, cb)) deliverZone(z, false);
            continue;
        }
        Event e = mEvents[i];
        deliver(e, true);
        deliver(e, false);
    }
    mEvents.clear();
    mDelivering = false;
}

}  // namespace eng::physics_detail
