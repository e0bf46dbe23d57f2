#pragma once
// Private to engine/physics: small helpers the parts of the Bullet world share.
#include "engine/physics/detail/physics_world.h"

namespace eng::physics_detail {

inline unsigned bit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

inline Entry* entryOf(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

inline btTransform poseOf(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

inline bool sameQuat(const Quat& a, const Quat& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace eng::physics_detail
