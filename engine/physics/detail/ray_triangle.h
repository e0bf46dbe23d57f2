#pragma once
// Private to engine/physics: Bullet's ray against one triangle, inlined.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace eng::physics_detail {

/// A triangle with what Bullet's ray test works out from its corners alone, worked
/// out once for the many rays that test it.
struct RayTriangle {
    float v[9];           // the corners
    float normal[3];      // (v1 - v0) x (v2 - v0), not normalized
    float unitNormal[3];  // the normal normalized, as a hit reports it
    float dist;           // v0 . normal
    float edgeTolerance;  // how far outside its edges a ray still hits, scaled to its size

    void set(const btVector3& vert0, const btVector3& vert1, const btVector3& vert2) {
        const btVector3 v10 = vert1 - vert0;
        const btVector3 v20 = vert2 - vert0;
        const btVector3 n = v10.cross(v20);
        btScalar tolerance = n.length2();
        tolerance *= btScalar(-0.0001);
        // Only ever used for a hit, which a triangle without area never gets.
        btVector3 unit = n;
        unit.normalize();
        const btVector3* corners[3] = {&vert0, &vert1, &vert2};
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) v[3 * j + k] = (*corners[j])[k];
        for (int k = 0; k < 3; ++k) {
            normal[k] = n[k];
            unitNormal[k] = unit[k];
        }
        dist = vert0.dot(n);
        edgeTolerance = tolerance;
    }
};

/// The test of btTriangleRaycastCallback::processTriangle, written out here with the
/// same operations in the same order (those on the corners alone done ahead, in
/// RayTriangle::set), so that a ray through many triangles saves the virtual calls
/// and the repeated work without changing a bit of the answer (a test holds the two
/// equal). `hitFraction` plays the callback's m_hitFraction: a hit nearer than it
/// calls `report(normal, fraction)`, whose return value becomes the new one.
template <class Report>
inline void rayTriangle(const btVector3& from, const btVector3& to, unsigned flags,
                        btScalar& hitFraction, const RayTriangle& tri, Report&& report) {
    const btVector3 triangleNormal(tri.normal[0], tri.normal[1], tri.normal[2]);
    btScalar distA = triangleNormal.dot(from);
    distA -= tri.dist;
    btScalar distB = triangleNormal.dot(to);
    distB -= tri.dist;
    if (distA * distB >= btScalar(0.0)) return;  // both ends on one side
    if ((flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && distA <= btScalar(0.0))
        return;
    const btScalar projLength = distA - distB;
    const btScalar distance = distA / projLength;
    if (!(distance < hitFraction)) return;
    btVector3 point;
    point.setInterpolate3(from, to, distance);
    const btVector3 vert0(tri.v[0], tri.v[1], tri.v[2]);
    const btVector3 vert1(tri.v[3], tri.v[4], tri.v[5]);
    const btVector3 v0p = vert0 - point;
    const btVector3 v1p = vert1 - point;
    const btVector3 cp0 = v0p.cross(v1p);
    if (!(cp0.dot(triangleNormal) >= tri.edgeTolerance)) return;
    const btVector3 vert2(tri.v[6], tri.v[7], tri.v[8]);
    const btVector3 v2p = vert2 - point;
    const btVector3 cp1 = v1p.cross(v2p);
    if (!(cp1.dot(triangleNormal) >= tri.edgeTolerance)) return;
    const btVector3 cp2 = v2p.cross(v0p);
    if (!(cp2.dot(triangleNormal) >= tri.edgeTolerance)) return;
    const btVector3 unit(tri.unitNormal[0], tri.unitNormal[1], tri.unitNormal[2]);
    if ((flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && distA <= btScalar(0.0))
        hitFraction = report(-unit, distance);
    else
        hitFraction = report(unit, distance);
}

}  // namespace eng::physics_detail
