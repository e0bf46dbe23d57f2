#pragma once
// A triangle-mesh collider in the object's local frame (scaled by it). Static
// meshes collide as exact triangles; under a dynamic body the mesh collides as
// its convex hull. A mesh without a valid triangle stays out of the world.
#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace eng {

class MeshCollider : public Collider {
  public:
    MeshCollider() : Collider(Kind::Mesh) {}

    /// Replaces the triangles (three indices each). Refuses (one log line, no
    /// geometry) empty or non-finite data, bad indices and meshes without area.
    bool setTriangles(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices);
    const std::vector<Vec3>& vertices() const { return mVertices; }
    const std::vector<uint32_t>& indices() const { return mIndices; }
    bool hasGeometry() const { return !mIndices.empty(); }

    /// Fields: "vertices" ([[x, y, z], ...]), "indices" ([i, ...]), plus the Collider fields.
    void read(const Json& fields) override;

  private:
    std::vector<Vec3> mVertices;
    std::vector<uint32_t> mIndices;
};

}  // namespace eng
