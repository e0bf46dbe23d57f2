#pragma once
// World-wide physics settings and queries: gravity, the 32x32 layer collision
// matrix, ignored collider pairs, ray casts and overlap queries. The ignore
// settings apply to contacts and zones; the wheel colliders' rays use the
// layer "wheelCollider". Queries fill caller vectors (cleared first), so a
// warmed-up caller allocates nothing.
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/raycast_hit.h"

namespace eng {

class Collider;

class Physics {
  public:
    static constexpr unsigned kAllLayers = 0xffffffffu;

    static Vec3 gravity();
    static void setGravity(const Vec3& g);

    /// Ignores (or allows again) contacts and zone events between two layers.
    static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool getIgnoreLayerCollision(int layerA, int layerB);
    /// Mask of the layers that `layer` collides with.
    static unsigned collisionMask(int layer);
    /// Ignores (or allows again) contacts between two colliders.
    static void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool getIgnoreCollision(const Collider& a, const Collider& b);

    /// Nearest hit along the ray within maxDistance on the layers of the mask.
    /// Trigger colliders are skipped unless queryTriggers.
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                        RaycastHit& hit, unsigned layerMask = kAllLayers,
                        bool queryTriggers = false);
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                        unsigned layerMask = kAllLayers, bool queryTriggers = false);
    /// Every hit along the ray, nearest first; returns the count.
    static int raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                          std::vector<RaycastHit>& hits, unsigned layerMask = kAllLayers,
                          bool queryTriggers = false);
    /// Colliders touching the sphere / the rotated box (each once); returns the count.
    static int overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                             unsigned layerMask = kAllLayers, bool queryTriggers = true);
    static int overlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                          std::vector<Collider*>& out, unsigned layerMask = kAllLayers,
                          bool queryTriggers = true);

    /// Gravity back to (0, -9.81, 0) and every layer pair colliding again (tests, new game).
    static void resetSettings();
    /// Contact pairs currently touching (contacts and zones), for tools and tests.
    static int activePairCount();
    /// Blocks the physics library took from the heap since the process started;
    /// freed blocks are kept for reuse, so a warmed-up race adds none.
    static long long heapAllocations();
    /// Hands bodies and colliders moved by code to the physics world now rather
    /// than at the next step, so queries made before it (wheel rays in
    /// fixedUpdate) see them where they are; used after shifting the world.
    static void syncTransforms();
};

}  // namespace eng
