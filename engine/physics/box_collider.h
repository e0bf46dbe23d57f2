#pragma once
// A box collider: centre and size in the object's local frame (scaled by it).
#include "engine/physics/collider.h"

namespace eng {

class BoxCollider : public Collider {
  public:
    BoxCollider() : Collider(Kind::Box) {}

    const Vec3& center() const { return mCenter; }
    void setCenter(const Vec3& c);
    const Vec3& size() const { return mSize; }
    /// Negative components are made positive.
    void setSize(const Vec3& s);

    /// Fields: "center", "size", plus the Collider fields.
    void read(const Json& fields) override;

  private:
    Vec3 mCenter{0.0f};
    Vec3 mSize{1.0f};
};

}  // namespace eng
