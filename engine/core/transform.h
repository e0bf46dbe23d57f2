#pragma once
// Placement of a scene object: local position / rotation / scale relative to
// the parent, the ordered children, and the world-space conversions.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class SceneObject;

class Transform {
  public:
    explicit Transform(SceneObject& owner) : mOwner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return mOwner; }

    // Local placement (relative to the parent).
    const Vec3& localPosition() const { return mLocalPosition; }
    void setLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return mLocalRotation; }
    void setLocalRotation(const Quat& q);
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& degrees);
    const Vec3& localScale() const { return mLocalScale; }
    void setLocalScale(const Vec3& s);

    // World placement.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const;
    void setEulerAngles(const Vec3& degrees);
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    /// Product of the scales up the chain (exact only without rotated non-uniform scale).
    Vec3 lossyScale() const;

    // Axes of the world rotation.
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    /// Grows each time the world placement changes after being read (or first set):
    /// the same count as before means the same world placement.
    uint32_t changes() const { return mChanges; }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    /// Rotation only (no scale).
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;
    /// Rotation and scale, no translation.
    Vec3 transformVector(const Vec3& v) const;

    void translate(const Vec3& delta, bool worldSpace = false);
    /// Rotates by Euler degrees in local space (or world space).
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void lookAt(const Vec3& target, const Vec3& worldUp = vec3::up);

    // Hierarchy.
    Transform* parent() const { return mParent; }
    /// Re-parents (nullptr: to the root). Keeps the world placement when asked.
    /// Refuses cycles. Children keep their order; the new child goes last.
    void setParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return mChildren.size(); }
    Transform* child(size_t i) const { return i < mChildren.size() ? mChildren[i] : nullptr; }
    const std::vector<Transform*>& children() const { return mChildren; }
    /// Direct child with that name (active or not); a "a/b" path goes down.
    Transform* find(std::string_view name) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    Transform* root();
    bool isChildOf(const Transform* other) const;

  private:
    friend class SceneObject;
    friend class World;
    void markDirty();
    // World position and rotation; the matrix only when asked for (a leaf's
    // own matrix is rarely read, its parent's is needed for its position).
    void updateWorld() const;
    void updateMatrix() const;

    SceneObject& mOwner;
    Vec3 mLocalPosition{0.0f};
    Quat mLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 mLocalScale{1.0f};
    Transform* mParent = nullptr;
    std::vector<Transform*> mChildren;

    mutable bool mDirty = true;
    mutable bool mMatrixDirty = true;
    uint32_t mChanges = 0;
    mutable Vec3 mWorldPosition{0.0f};
    mutable Quat mWorldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Mat4 mWorldMatrix{1.0f};
};

}  // namespace eng
