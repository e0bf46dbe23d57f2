/*
 * Holds the settings side of the colliders and passes their changes to the physics world; the
 * Bullet shapes are built elsewhere. Setters check a value, store it and, for geometry or the
 * trigger flag, go through shapeChanged(), which raises a revision count and notifies the world.
 * Enabling, disabling and destroying add the collider to that world or take it out. Queries flush
 * pending changes first, so they answer for the current settings. The world may be absent, so its
 * pointer is tested before each use.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/sphere_collider.h"

namespace eng {

using physics_detail::PhysicsWorld;

// mImpl and mShapeRevision keep their defaults, so a copy shares no Bullet state with its source
// and is unknown to the world until onEnable adds it.
Collider::Collider(const Collider& other)
    : Component(other),
      mKind(other.mKind),
      mIsTrigger(other.mIsTrigger),
      mMaterial(other.mMaterial) {}

Collider::~Collider() {
    if (auto* w = PhysicsWorld::get()) {
        w->removeCollider(*this);
        w->forgetIgnoredPairs(*this);
    }
}

void Collider::setIsTrigger(bool trigger) {
    // Setting the same value again costs no rebuild.
    if (trigger == mIsTrigger) return;
    mIsTrigger = trigger;
    shapeChanged();
}

void Collider::setSharedMaterial(std::shared_ptr<PhysicsMaterial> m) {
    mMaterial = std::move(m);
    // A material is not geometry: the revision count stays as it is and the world gets a separate
    // notice.
    if (auto* w = PhysicsWorld::get()) w->materialChanged(*this);
}

std::string Collider::materialName() const { return mMaterial ? mMaterial->name : std::string(); }
float Collider::friction() const { return mMaterial ? mMaterial->friction : 0.6f; }
float Collider::bounciness() const { return mMaterial ? mMaterial->bounciness : 0.0f; }

RigidBody* Collider::attachedRigidBody() const {
    // Flushing comes first because pending changes can alter which body the collider is attached
    // to.
    if (auto* w = PhysicsWorld::get()) w->flush();
    return mImpl ? mImpl->attached : nullptr;
}

void Collider::bounds(Vec3& min, Vec3& max) const {
    min = max = Vec3(0.0f);
    auto* w = PhysicsWorld::get();
    if (!w || !mImpl) return;
    w->flush();
    // Tested again because the flush may have changed what mImpl points to or holds.
    if (!mImpl || !mImpl->shape) return;
    btTransform tr;
    if (mImpl->object) {
        tr = mImpl->object->getWorldTransform();
    } else {
        // Without an object of its own, the shape is placed from the transform. The offset is
        // already scaled, so it is only rotated and added: at (5, 0, 0), turned 90 degrees about
        // y, an offset of (1, 0, 0) puts the centre at (5, 0, -1).
        const Transform& t = transform();
        Quat q = t.rotation();
        tr = btTransform(physics_detail::toBt(q),
                         physics_detail::toBt(t.position() + q * mImpl->offset));
    }
    btVector3 lo, hi;
    mImpl->shape->getAabb(tr, lo, hi);
    min = physics_detail::toVec(lo);
    max = physics_detail::toVec(hi);
}

void Collider::onEnable() {
    if (auto* w = PhysicsWorld::get()) w->addCollider(*this);
}
void Collider::onDisable() {
    // Passing true parks the collider, so its Bullet object can be kept for the next enable;
    // destruction passes nothing and gives it up.
    if (auto* w = PhysicsWorld::get()) w->removeCollider(*this, true);
}
void Collider::onDestroy() {
    // Ignored pairs survive disabling, not destruction.
    if (auto* w = PhysicsWorld::get()) {
        w->removeCollider(*this);
        w->forgetIgnoredPairs(*this);
    }
}

void Collider::shapeChanged() {
    // Counted even when no world exists, so a shape built from an older revision can be recognised
    // later.
    ++mShapeRevision;
    if (auto* w = PhysicsWorld::get()) w->colliderChanged(*this);
}

void Collider::read(const Json& f) {
    json::read(f, "isTrigger", mIsTrigger);
    std::string mat;
    if (json::read(f, "material", mat) && !mat.empty()) {
        // A bare name is looked up under "Physics/": "roadmat" becomes "Physics/roadmat", while a
        // name holding a slash is used as given.
        if (mat.find('/') == std::string::npos) mat = "Physics/" + mat;
        mMaterial = Resources::load<PhysicsMaterial>(mat);
        // After a failed load mMaterial is null, so friction() gives 0.6 and bounciness() 0.
        if (!mMaterial)
            Log::warning("[physics] collider material \"" + mat +
                         "\" not found; using the default");
    }
}

// ---------------------------------------------------------------- box

void BoxCollider::setCenter(const Vec3& c) {
    // A NaN or infinite value is dropped and the old centre stays, with no rebuild.
    if (!isFinite(c)) return;
    mCenter = c;
    shapeChanged();
}

void BoxCollider::setSize(const Vec3& s) {
    if (!isFinite(s)) return;
    // Negative extents are mirrored: (-2, 1, 1) is stored as (2, 1, 1).
    mSize = glm::abs(s);
    shapeChanged();
}

void BoxCollider::read(const Json& f) {
    Collider::read(f);
    Vec3 v;
    // A missing or non-finite field leaves the member at its present value.
    if (json::read(f, "center", v) && isFinite(v)) mCenter = v;
    if (json::read(f, "size", v) && isFinite(v)) mSize = glm::abs(v);
}

// ---------------------------------------------------------------- sphere

void SphereCollider::setCenter(const Vec3& c) {
    if (!isFinite(c)) return;
    mCenter = c;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    if (!std::isfinite(r)) return;
    mRadius = std::fabs(r);
    shapeChanged();
}

void SphereCollider::read(const Json& f) {
    Collider::read(f);
    Vec3 v;
    if (json::read(f, "center", v) && isFinite(v)) mCenter = v;
    // Has no initial value: the && below lets it be used only once json::read has succeeded.
    float r;
    if (json::read(f, "radius", r) && std::isfinite(r)) mRadius = std::fabs(r);
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::setCenter(const Vec3& c) {
    if (!isFinite(c)) return;
    mCenter = c;
    shapeChanged();
}
void CapsuleCollider::setRadius(float r) {
    if (!std::isfinite(r)) return;
    mRadius = std::fabs(r);
    shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
    if (!std::isfinite(h)) return;
    // Height and radius are stored independently; neither setter adjusts the other.
    mHeight = std::fabs(h);
    shapeChanged();
}
void CapsuleCollider::setDirection(int axis) {
    // Out-of-range axes go to the nearest valid one: 5 becomes 2 and -1 becomes 0.
    mDirection = std::clamp(axis, 0, 2);
    shapeChanged();
}

void CapsuleCollider::read(const Json& f) {
    Collider::read(f);
    Vec3 v;
    if (json::read(f, "center", v) && isFinite(v)) mCenter = v;
    float x;
    if (json::read(f, "radius", x) && std::isfinite(x)) mRadius = std::fabs(x);
    if (json::read(f, "height", x) && std::isfinite(x)) mHeight = std::fabs(x);
    int d;
    if (json::read(f, "direction", d)) mDirection = std::clamp(d, 0, 2);
}

// ---------------------------------------------------------------- mesh

bool MeshCollider::setTriangles(const std::vector<Vec3>& vertices,
                                const std::vector<uint32_t>& indices) {
    // A refusal also discards the previous mesh and tells the world, so the collider is left
    // without triangles rather than with stale ones.
    auto refuse = [&](const char* why) {
        Log::warning(std::string("[physics] mesh collider refused: ") + why);
        mVertices.clear();
        mIndices.clear();
        shapeChanged();
        return false;
    };
    if (vertices.empty() || indices.empty()) return refuse("no triangles");
    if (indices.size() % 3 != 0) return refuse("index count is not a multiple of 3");
    for (const Vec3& v : vertices)
        if (!isFinite(v)) return refuse("non-finite vertex");
    bool area = false;
    for (size_t i = 0; i < indices.size(); i += 3) {
        // Must precede the vertex lookups below, which are unchecked.
        if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() ||
            indices[i + 2] >= vertices.size())
            return refuse("index out of range");
        Vec3 a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
        // The cross product's length is twice the triangle's area. One triangle above the
        // threshold is enough; degenerate ones beside it are stored too.
        if (glm::length(glm::cross(b - a, c - a)) > 1e-10f) area = true;
    }
    if (!area) return refuse("every triangle is degenerate");
    mVertices = vertices;
    mIndices = indices;
    shapeChanged();
    return true;
}

void MeshCollider::read(const Json& f) {
    Collider::read(f);
    auto vi = f.find("vertices");
    auto ii = f.find("indices");
    // With neither field present the current mesh stays. With just one, the other list is empty
    // and setTriangles refuses.
    if (vi == f.end() && ii == f.end()) return;
    std::vector<Vec3> verts;
    std::vector<uint32_t> idx;
    if (vi != f.end() && vi->is_array())
        for (auto& e : *vi) {
            Vec3 v;
            if (!json::toVec3(e, v)) {
                // One bad vertex voids the whole list, since skipping it would shift the vertices
                // that later indices refer to.
                verts.clear();
                break;
            }
            verts.push_back(v);
        }
    if (ii != f.end() && ii->is_array())
        for (auto& e : *ii) {
            // Negatives are caught before the cast, which would turn -1 into 4294967295.
            if (!e.is_number_integer() || e.get<long long>() < 0) {
                idx.clear();
                break;
            }
            idx.push_back(static_cast<uint32_t>(e.get<long long>()));
        }
    setTriangles(verts, idx);
}

}  // namespace eng
