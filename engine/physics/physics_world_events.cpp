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

inline void PhysicsWorld::queueEvent(EventKind kind, const PairData& d,
                                     const std::vector<Touch>& touches) {
    if (d.trigger)
        mEvents.push_back({kind, true, 0, d.a, d.b, d.bodyA, d.bodyB});
    else
        queueContactEvent(kind, d, touches);
}

void PhysicsWorld::queueContactEvent(EventKind kind, const PairData& d,
                                     const std::vector<Touch>& touches) {
    const auto contact = static_cast<uint32_t>(mContactEvents.size());
    mContactEvents.push_back({d, d.touch != kNoTouch ? touches[d.touch] : Touch{}});
    mEvents.push_back({kind, false, contact, d.a, d.b, d.bodyA, d.bodyB});
}

inline __attribute__((always_inline)) PhysicsWorld::PairData* PhysicsWorld::scratchPair(
    const Entry& e0, const Entry& e1, Collider* c0, Collider* c1, bool trigger, size_t first,
    bool& swap) {
    if (!c0 || !c1) return nullptr;
    const ColliderImpl* i0 = c0->mImpl;
    const ColliderImpl* i1 = c1->mImpl;
    if (!i0 || !i1) return nullptr;
    if (!((*mLayerRows)[i0->layer & 31] & bit(i1->layer))) return nullptr;
    if (!mIgnored.empty() && pairIgnored(c0, c1)) return nullptr;
    swap = i0->serial > i1->serial;
    const uint64_t key = pairKey(i0->serial, i1->serial);
    for (size_t k = first; k < mScratch.size(); ++k)
        if (mScratch[k].key == key) return &mScratch[k];
    const Entry& ea = swap ? e1 : e0;
    const Entry& eb = swap ? e0 : e1;
    PairData* pd = &mScratch.emplace_back(key, swap ? c1 : c0, swap ? c0 : c1, trigger);
    pd->bodyA = ea.owner;
    pd->bodyB = eb.owner;
    if (ea.body && ea.body->mImpl) pd->velA = ea.body->mImpl->prevVelocity;
    if (eb.body && eb.body->mImpl) pd->velB = eb.body->mImpl->prevVelocity;
    return pd;
}

void PhysicsWorld::gatherPairs() {
    mScratch.clear();
    mScratchTouches.clear();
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
            PairData* pd = scratchPair(*e0, *e1, colliderOf(o0, pt.m_index0),
                                       colliderOf(o1, pt.m_index1), trigger, firstOfManifold, swap);
            // A zone hears only who met whom.
            if (!pd || trigger) continue;
            if (pd->touch == kNoTouch) {
                pd->touch = static_cast<uint32_t>(mScratchTouches.size());
                mScratchTouches.emplace_back();
            }
            Touch& touch = mScratchTouches[pd->touch];
            // Bullet's normal points from body1 toward body0.
            Vec3 nrm = toVec(pt.m_normalWorldOnB);
            if (swap) nrm = -nrm;
            touch.impulseOnA += nrm * pt.getAppliedImpulse();
            if (touch.count < Collision::kMaxContacts) {
                PairPoint& cp = touch.points[size_t(touch.count++)];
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
        const Entry* e0 = entryOf(o0);
        const Entry* e1 = entryOf(o1);
        if (!e0 || !e1) continue;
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
            // A zone's own object is its collider's (what colliderOf would look up).
            Collider* c0 = e0->collider ? e0->collider : colliderOf(o0, b / n1);
            Collider* c1 = e1->collider ? e1->collider : colliderOf(o1, b % n1);
            scratchPair(*e0, *e1, c0, c1, true, first, swap);
        }
    }
    sortScratch();

    // Compare with the previous step: enter, stay, exit.
    size_t i = 0, j = 0;
    while (i < mPairs.size() || j < mScratch.size()) {
        if (j == mScratch.size() || (i < mPairs.size() && mPairs[i].key < mScratch[j].key)) {
            queueEvent(EventKind::Exit, mPairs[i], mTouches);
            ++i;
        } else if (i == mPairs.size() || mScratch[j].key < mPairs[i].key) {
            queueEvent(EventKind::Enter, mScratch[j], mScratchTouches);
            ++j;
        } else {
            // Relative velocity is that of the first contact.
            mScratch[j].velA = mPairs[i].velA;
            mScratch[j].velB = mPairs[i].velB;
            queueEvent(EventKind::Stay, mScratch[j], mScratchTouches);
            ++i;
            ++j;
        }
    }
    std::swap(mPairs, mScratch);
    std::swap(mTouches, mScratchTouches);
}

void PhysicsWorld::dropPairsOf(const Collider& c) {
    bool any = false;
    for (size_t i = 0; i < mPairs.size();) {
        if (mPairs[i].a == &c || mPairs[i].b == &c) {
            if (!mUnloading) queueEvent(EventKind::ExitRemoved, mPairs[i], mTouches);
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
// The note while it holds (nothing attached since it was made, the same body), else null.
const uint16_t* heldNote(const ColliderImpl* ci, const RigidBody* body) {
    return ci && ci->deafAttachCount == SceneObject::attachCount() && ci->deafBody == body
               ? &ci->deaf
               : nullptr;
}
uint16_t* deafNote(ColliderImpl* ci, RigidBody* body) {
    if (!ci) return nullptr;
    if (!heldNote(ci, body)) {
        ci->deafAttachCount = SceneObject::attachCount();
        ci->deafBody = body;
        ci->deaf = 0;
    }
    return &ci->deaf;
}
// A callback's bit in the note for the body's object (the low byte is the own object's).
uint16_t bodyBitOf(Component::ContactCallback cb) { return uint16_t(cb << 8); }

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
    const uint16_t bodyBit = bodyBitOf(cb);
    if (note && (*note & bodyBit)) return;
    if (!eachListener(*bodyObj, cb, f) && note) *note |= bodyBit;
}

// Whether the collider's note alone says no component of its object `so`, nor of its
// body's object, has the callback: toListeners would then look no further and change
// nothing. `ci`: the collider's world data.
bool deafSide(const ColliderImpl* ci, const SceneObject& so, const RigidBody* body,
              Component::ContactCallback cb) {
    const uint16_t* note = heldNote(ci, body);
    return note && (*note & cb) &&
           (!body || &body->sceneObject() == &so || (*note & bodyBitOf(cb)));
}

// The callback an event of the kind calls, on a zone or on a contact.
Component::ContactCallback callbackOf(PhysicsWorld::EventKind kind, bool zone) {
    using K = PhysicsWorld::EventKind;
    if (zone)
        return kind == K::Enter  ? Component::kTriggerEnter
               : kind == K::Stay ? Component::kTriggerStay
                                 : Component::kTriggerExit;
    return kind == K::Enter  ? Component::kCollisionEnter
           : kind == K::Stay ? Component::kCollisionStay
                             : Component::kCollisionExit;
}
}  // namespace

void PhysicsWorld::deliverZone(const Event& e, bool sideA) {
    Collider* self = sideA ? e.a : e.b;
    Collider* other = sideA ? e.b : e.a;
    if (!self->mImpl) return;
    if (e.kind != EventKind::ExitRemoved && !other->mImpl) return;
    SceneObject& so = self->sceneObject();
    RigidBody* body = sideA ? e.bodyA : e.bodyB;
    SceneObject* bodyObj = body ? &body->sceneObject() : nullptr;
    const Component::ContactCallback cb = callbackOf(e.kind, true);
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

void PhysicsWorld::deliver(EventKind kind, const ContactEvent& e, bool sideA) {
    const PairData& d = e.pair;
    Collider* self = sideA ? d.a : d.b;
    Collider* other = sideA ? d.b : d.a;
    // A collider taken out of the world hears nothing more; the other side hears its exit.
    if (!self->mImpl) return;
    if (kind != EventKind::ExitRemoved && !other->mImpl) return;
    SceneObject& so = self->sceneObject();
    RigidBody* body = sideA ? d.bodyA : d.bodyB;
    SceneObject* bodyObj = body ? &body->sceneObject() : nullptr;
    bool exit = kind == EventKind::Exit || kind == EventKind::ExitRemoved;
    const Component::ContactCallback cb = callbackOf(kind, false);
    // The record is made for the first component that hears it.
    Collision col;
    bool made = false;
    auto make = [&] {
        made = true;
        col.thisCollider = self;
        col.collider = other;
        RigidBody* ob = sideA ? d.bodyB : d.bodyA;
        col.rigidbody = ob;
        col.sceneObject = ob ? &ob->sceneObject() : &other->sceneObject();
        col.relativeVelocity = sideA ? d.velB - d.velA : d.velA - d.velB;
        col.impulse = sideA ? e.touch.impulseOnA : -e.touch.impulseOnA;
        if (!exit) {
            col.contactCount = e.touch.count;
            for (int k = 0; k < e.touch.count; ++k) {
                const PairPoint& p = e.touch.points[size_t(k)];
                col.contacts[k] = {p.point, sideA ? p.normal : -p.normal, p.separation};
            }
        }
    };
    auto call = [&](Component& c) {
        if (!made) make();
        if (kind == EventKind::Enter)
            c.onCollisionEnter(col);
        else if (kind == EventKind::Stay)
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
        if (mEvents[i].trigger) {
            // Most zone pairs stay among objects that listen to nothing: a side is passed
            // over on its note alone (the second read after the first side's callbacks).
            // Copied, as the lists may grow meanwhile.
            const Event e = mEvents[i];
            const Component::ContactCallback cb = callbackOf(e.kind, true);
            if (!deafSide(e.a->mImpl, e.a->sceneObject(), e.bodyA, cb)) deliverZone(e, true);
            if (!deafSide(e.b->mImpl, e.b->sceneObject(), e.bodyB, cb)) deliverZone(e, false);
            continue;
        }
        const EventKind kind = mEvents[i].kind;
        const ContactEvent c = mContactEvents[mEvents[i].contact];
        deliver(kind, c, true);
        deliver(kind, c, false);
    }
    mEvents.clear();
    mContactEvents.clear();
    mDelivering = false;
}

}  // namespace eng::physics_detail
