#pragma once
// A sphere collider: centre and radius (scaled by the object's largest scale).
#include "engine/physics/collider.h"

namespace eng {

class SphereCollider : public Collider {
  public:
    SphereCollider() : Collider(Kind::Sphere) {}

    const Vec3& center() const { return mCenter; }
    void setCenter(const Vec3& c);
    float radius() const { return mRadius; }
    void setRadius(float r);

    /// Fields: "center", "radius", plus the Collider fields.
    void read(const Json& fields) override;

  private:
    Vec3 mCenter{0.0f};
    float mRadius = 0.5f;
};

}  // namespace eng
