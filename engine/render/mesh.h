#pragma once
// Triangle mesh data kept on the CPU; the GL backend uploads it lazily.
//
// Winding: the world is left-handed, so a triangle (a, b, c) faces the viewer
// when it runs clockwise as seen from the front, i.e. glm::cross(b - a, c - a)
// points to the back. MeshBuilder takes care of this for its shapes.
//
// Dynamic meshes (skid marks, roads rebuilt at run time): call setDynamic(true),
// fill the arrays once with their full capacity, then change values in place and
// call markChanged(); the GPU buffers are rewritten in place, never reallocated,
// as long as the vertex and index counts do not grow.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace eng {

class Mesh;
namespace render_detail {
struct MeshGpu;
MeshGpu& meshGpu(const Mesh& m);
}  // namespace render_detail

/// Axis-aligned box.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 size{0.0f};
    Vec3 min() const { return center - size * 0.5f; }
    Vec3 max() const { return center + size * 0.5f; }
    static Bounds fromMinMax(const Vec3& mn, const Vec3& mx) { return {(mn + mx) * 0.5f, mx - mn}; }
};

class Mesh : public Resource {
  public:
    Mesh();
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;   // optional (empty: flat up normals)
    std::vector<Vec4> tangents;  // optional
    std::vector<Color> colors;   // optional (empty: white); alpha used by transparent materials
    std::vector<Vec2> uvs;       // optional (empty: zero)
    std::vector<uint32_t> triangles;  // three indices per triangle

    /// Recomputes bounds from positions.
    void recalculateBounds();
    /// Smooth normals from the triangles (vertices shared between faces are averaged).
    void recalculateNormals();
    /// Sets bounds by hand (a dynamic mesh can use huge bounds to skip recomputing).
    void setBounds(const Bounds& b) { mBounds = b; }
    const Bounds& bounds() const { return mBounds; }

    /// A frequently changing mesh: GPU buffers are updated in place.
    void setDynamic(bool d) { mDynamic = d; }
    bool dynamic() const { return mDynamic; }
    /// Tells the renderer the arrays changed; re-uploaded before the next draw.
    void markChanged() { ++mVersion; }
    unsigned version() const { return mVersion; }

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return triangles.size() / 3; }
    /// Drops every array (capacity is kept).
    void clear();
    /// Appends another mesh transformed by `m` (merging static geometry).
    void append(const Mesh& other, const Mat4& m = Mat4(1.0f));

  private:
    friend render_detail::MeshGpu& render_detail::meshGpu(const Mesh& m);
    // Backend data (GL buffer names), opaque here; owned by the backend.
    mutable std::unique_ptr<render_detail::MeshGpu> mGpu;
    Bounds mBounds;
    bool mDynamic = false;
    unsigned mVersion = 1;
};

}  // namespace eng
