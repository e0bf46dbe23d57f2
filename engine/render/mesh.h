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
//
// Static meshes: once the GL renderer has uploaded one, it keeps only the GPU
// copy and empties the arrays (counts, bounds and hull stay), so a mesh costs
// its memory once. Code that reads or changes the arrays of a mesh that may
// have been drawn calls ensureCpuCopy() first. Dynamic meshes keep theirs.
#include <array>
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
/// Backend: the arrays were uploaded; empties them (tangents, which are not
/// uploaded, keep a mesh whole).
void dropMeshCpuCopy(Mesh& m);
/// Set by the GL backend: reads a dropped mesh's arrays back from its GPU copy.
extern bool (*restoreMeshCpu)(Mesh&);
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
    /// Every triangle belongs to a closed solid seen only from outside: a depth
    /// pass may leave out the faces turned away from its eye, the nearer ones
    /// cover them. Meshes built only from solid parts are; others are not.
    void setClosed(bool c) { mClosed = c; }
    bool closed() const { return mClosed; }
    /// Tells the renderer the arrays changed; re-uploaded before the next draw.
    void markChanged() { ++mVersion; }
    unsigned version() const { return mVersion; }

    size_t vertexCount() const { return mDropped ? mDroppedVertices : positions.size(); }
    size_t triangleCount() const { return mDropped ? mDroppedTriangles : triangles.size() / 3; }
    /// Whether the renderer holds the only copy of the arrays (see above).
    bool cpuCopyDropped() const { return mDropped; }
    /// Brings dropped arrays back from the GPU copy; true when the arrays are there.
    bool ensureCpuCopy();
    /// Eight corners of an octagon around the mesh seen from above, at its
    /// lowest and then its highest point (local space): their hull holds the
    /// mesh, much tighter than the box for a disc or a turning car.
    const std::array<Vec3, 16>& hull() const;
    /// Drops every array (capacity is kept).
    void clear();
    /// Appends another mesh transformed by `m` (merging static geometry).
    void append(const Mesh& other, const Mat4& m = Mat4(1.0f));

  private:
    friend render_detail::MeshGpu& render_detail::meshGpu(const Mesh& m);
    friend void render_detail::dropMeshCpuCopy(Mesh& m);
    // Backend data (GL buffer names), opaque here; owned by the backend.
    mutable std::unique_ptr<render_detail::MeshGpu> mGpu;
    Bounds mBounds;
    bool mDynamic = false;
    bool mClosed = false;
    unsigned mVersion = 1;
    bool mDropped = false;
    size_t mDroppedVertices = 0, mDroppedTriangles = 0;
    mutable std::array<Vec3, 16> mHull{};
    mutable unsigned mHullVersion = 0;
};

}  // namespace eng
