#pragma once
// A capsule collider: centre, radius, total height (end to end) and the local
// axis it lies along (0 = x, 1 = y, 2 = z).
#include "engine/physics/collider.h"

namespace eng {

class CapsuleCollider : public Collider {
  public:
    CapsuleCollider() : Collider(Kind::Capsule) {}

    const Vec3& center() const { return mCenter; }
    void setCenter(const Vec3& c);
    float radius() const { return mRadius; }
    void setRadius(float r);
    float height() const { return mHeight; }
    void setHeight(float h);
    int direction() const { return mDirection; }
    void setDirection(int axis);

    /// Fields: "center", "radius", "height", "direction", plus the Collider fields.
    void read(const Json& fields) override;

  private:
    Vec3 mCenter{0.0f};
    float mRadius = 0.5f;
    float mHeight = 2.0f;
    int mDirection = 1;
};

}  // namespace eng
