#pragma once
#include <cstdint>
// Base of the shapes that take part in physics. A collider belongs to the
// nearest enabled RigidBody on its object or a parent (several colliders under
// one body form a compound); without one it is static geometry. A trigger
// collider never pushes anything and reports zone events instead of contacts.
// Its layer is its object's layer. Colliders join the physics world while
// active and enabled.
#include <memory>
#include <string>

#include "engine/core/component.h"

namespace eng {

class PhysicsMaterial;
class RigidBody;
namespace physics_detail {
struct ColliderImpl;
class PhysicsWorld;
}  // namespace physics_detail

class Collider : public Component {
  public:
    enum class Kind { Box, Sphere, Capsule, Mesh };

    explicit Collider(Kind kind) : mKind(kind) {}
    /// Copies the stored settings only.
    Collider(const Collider& other);
    ~Collider() override;

    Kind kind() const { return mKind; }

    bool isTrigger() const { return mIsTrigger; }
    void setIsTrigger(bool trigger);

    /// The shared material (null: default friction 0.6, bounciness 0).
    const std::shared_ptr<PhysicsMaterial>& sharedMaterial() const { return mMaterial; }
    void setSharedMaterial(std::shared_ptr<PhysicsMaterial> m);
    /// Name of the shared material ("" without one).
    std::string materialName() const;
    float friction() const;
    float bounciness() const;

    /// The rigid body this collider moves with (null when static).
    RigidBody* attachedRigidBody() const;
    /// World-space bounds of the collider (zero box when not in the world).
    void bounds(Vec3& min, Vec3& max) const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    /// Fields: "isTrigger", "material" (a resource path like "Physics/roadmat").
    void read(const Json& fields) override;

  protected:
    /// Geometry changed: the world rebuilds the shape before the next step or query.
    void shapeChanged();

  private:
    friend class physics_detail::PhysicsWorld;
    Kind mKind;
    bool mIsTrigger = false;
    std::shared_ptr<PhysicsMaterial> mMaterial;
    physics_detail::ColliderImpl* mImpl = nullptr;
    uint32_t mShapeRevision = 0;  // counts shape changes (a parked zone rebuilds after one)
};

}  // namespace eng
