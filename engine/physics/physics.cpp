/*
 * Forwards the static physics calls to the installed world and settles what they do when there is
 * none. Gravity and the layer matrix are process-wide, so they can be set before a world exists,
 * and a world built later starts from them. Ignored collider pairs live in the world itself, so
 * without one they are not recorded. Setters change the shared value first and then tell the
 * world.
 */
#include "engine/physics/physics.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/bullet_pool.h"
#include "engine/physics/detail/physics_world.h"

namespace eng {

using physics_detail::layerMatrix;
using physics_detail::PhysicsWorld;

namespace {
bool validLayer(int l) { return l >= 0 && l < 32; }
}  // namespace

Vec3 Physics::gravity() { return physics_detail::globalGravity(); }

void Physics::setGravity(const Vec3& g) {
    if (!isFinite(g)) {
        Log::warning("[physics] non-finite gravity refused");
        return;
    }
    physics_detail::globalGravity() = g;
    if (auto* w = PhysicsWorld::get()) w->gravityChanged();
}

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (!validLayer(a) || !validLayer(b)) {
        Log::warning("[physics] ignoreLayerCollision: bad layer " +
                     std::to_string(validLayer(a) ? b : a));
        return;
    }
    auto& m = layerMatrix();
    // Both rows are written so that the matrix stays symmetric: for layers 3 and 5, bit 5 of row 3
    // and bit 3 of row 5 change together. Comparing row a alone is therefore enough to see a
    // change.
    unsigned before = m[a];
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    // A call that changes nothing stops here, since filtersChanged goes through every collider and
    // body.
    if (m[a] != before)
        if (auto* w = PhysicsWorld::get()) w->filtersChanged();
}

bool Physics::getIgnoreLayerCollision(int a, int b) {
    if (!validLayer(a) || !validLayer(b)) return false;
    return !(layerMatrix()[a] & (1u << b));
}

unsigned Physics::collisionMask(int layer) { return validLayer(layer) ? layerMatrix()[layer] : 0u; }

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    auto* w = PhysicsWorld::get();
    if (!w || &a == &b) return;
    const Collider* x = &a;
    const Collider* y = &b;
    // Pairs are kept with the lower address first, the order pairIgnored also searches in, so (a,
    // b) and (b, a) are one entry.
    if (x > y) std::swap(x, y);
    auto& list = w->ignoredPairs();
    bool had = w->pairIgnored(x, y);
    // Keeps the list free of duplicates, so one erase is enough to allow the pair again.
    if (had == ignore) return;
    if (ignore)
        list.emplace_back(x, y);
    else
        std::erase(list, std::make_pair(x, y));
    w->flush();
    // The broadphase filtered its present pairs under the old list; refreshing both objects makes
    // it ask the filter again.
    w->refreshCollider(a);
    w->refreshCollider(b);
}

bool Physics::getIgnoreCollision(const Collider& a, const Collider& b) {
    auto* w = PhysicsWorld::get();
    return w && w->pairIgnored(&a, &b);
}

bool Physics::raycast(const Vec3& o, const Vec3& d, float maxDist, RaycastHit& hit, unsigned mask,
                      bool triggers) {
    auto* w = PhysicsWorld::get();
    return w && w->raycast(o, d, maxDist, hit, mask, triggers, nullptr);
}

bool Physics::raycast(const Vec3& o, const Vec3& d, float maxDist, unsigned mask, bool triggers) {
    RaycastHit h;
    return raycast(o, d, maxDist, h, mask, triggers);
}

int Physics::raycastAll(const Vec3& o, const Vec3& d, float maxDist, std::vector<RaycastHit>& hits,
                        unsigned mask, bool triggers) {
    auto* w = PhysicsWorld::get();
    if (!w) {
        // Hits left from an earlier query must not pass for an answer.
        hits.clear();
        return 0;
    }
    return w->raycastAll(o, d, maxDist, hits, mask, triggers);
}

int Physics::overlapSphere(const Vec3& c, float r, std::vector<Collider*>& out, unsigned mask,
                           bool triggers) {
    auto* w = PhysicsWorld::get();
    if (!w) {
        out.clear();
        return 0;
    }
    return w->overlapSphere(c, r, out, mask, triggers);
}

int Physics::overlapBox(const Vec3& c, const Vec3& he, const Quat& q, std::vector<Collider*>& out,
                        unsigned mask, bool triggers) {
    auto* w = PhysicsWorld::get();
    if (!w) {
        out.clear();
        return 0;
    }
    return w->overlapBox(c, he, q, out, mask, triggers);
}

void Physics::resetSettings() {
    layerMatrix().fill(0xffffffffu);
    setGravity(Vec3(0.0f, -9.81f, 0.0f));
    // Runs after the fill because it copies the matrix rows into each object's filter entry.
    // Ignored collider pairs are not reset.
    if (auto* w = PhysicsWorld::get()) w->filtersChanged();
}

long long Physics::heapAllocations() { return physics_detail::bulletHeapAllocations(); }

int Physics::activePairCount() {
    auto* w = PhysicsWorld::get();
    return w ? w->activePairCount() : 0;
}

void Physics::syncTransforms() {
    if (auto* w = PhysicsWorld::get()) w->syncTransforms();
}

}  // namespace eng
