#pragma once
// Builds meshes from simple shapes, each with its own colour, combined into one
// mesh (one draw call). Shapes get flat face normals and box-projected uvs.
//
// JSON form (the "mesh" field of a MeshRenderer, or a file with "type": "mesh"):
//   { "parts": [
//       { "box":      { "center": [x,y,z], "size": [w,h,d], "rotation": [p,y,r], "color": [r,g,b,a]
//       } }, { "wedge":    { "center", "size", "rotation", "color",
//                       "frontHeight": 0 } },   // top slopes from full height at -z to this
//                       fraction at +z
//       { "cylinder": { "center", "radius", "height", "axis": "x"|"y"|"z", "segments": 12,
//       "rotation", "color" } }, { "sphere":   { "center", "radius", "segments": 12, "rings": 8,
//       "color" } }, { "plane":    { "center", "size": [w,d], "uvScale": [u,v], "rotation", "color"
//       } },   // faces +y { "quad":     { "center", "size": [w,h], "rotation", "color" } } //
//       faces -z
//   ] }
// Every field is optional: centre 0, size 1, colour white, rotation none.
// Parts are solid: a box or wedge face that lies inside another (opaque) box
// of the same description, looking into it, is never seen and is left out.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace eng {

class MeshBuilder {
  public:
    MeshBuilder();

    /// Placement applied to every later shape (on top of each shape's own).
    void setTransform(const Mat4& m) { mXf = m; }
    void setColor(const Color& c) { mColor = c; }

    void addBox(const Vec3& center, const Vec3& size, const Quat& rot = identityQuat());
    /// Box whose top face falls from full height at its back (-z) to `frontHeight` (0..1 of the
    /// height) at its front.
    void addWedge(const Vec3& center, const Vec3& size, float frontHeight = 0.0f,
                  const Quat& rot = identityQuat());
    /// Cylinder along `axis` (0 x, 1 y, 2 z) through `center`.
    void addCylinder(const Vec3& center, float radius, float height, int axis = 1,
                     int segments = 12, const Quat& rot = identityQuat());
    void addSphere(const Vec3& center, float radius, int segments = 12, int rings = 8);
    /// Horizontal rectangle facing +y; uvs run 0..uvScale across it.
    void addPlane(const Vec3& center, const Vec2& size, const Vec2& uvScale = {1, 1},
                  const Quat& rot = identityQuat());
    /// Upright rectangle facing -z (toward a camera looking along +z); uvs 0..1.
    void addQuad(const Vec3& center, const Vec2& size, const Quat& rot = identityQuat());

    /// Raw geometry: returns the index of the first new vertex.
    uint32_t addVertex(const Vec3& p, const Vec3& n, const Vec2& uv = {0, 0});
    uint32_t addVertex(const Vec3& p, const Vec3& n, const Vec2& uv, const Color& c);
    /// A triangle of earlier vertices, in the mesh's winding (see mesh.h).
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    /// Flat quad p0..p3 (in order around its edge) facing `normal`; the winding is fixed up from
    /// the normal.
    void addFace(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& normal,
                 const Vec2& uv0 = {0, 0}, const Vec2& uv1 = {1, 0}, const Vec2& uv2 = {1, 1},
                 const Vec2& uv3 = {0, 1});

    /// Adds the "parts" of a JSON description; unknown parts are logged and skipped.
    void addJson(const nlohmann::json& desc);

    size_t vertexCount() const { return mMesh->positions.size(); }
    /// The finished mesh (bounds computed); the builder starts empty again.
    std::shared_ptr<Mesh> build();

    /// Convenience: a mesh from a JSON description (empty mesh on bad data).
    static std::shared_ptr<Mesh> fromJson(const nlohmann::json& desc);

  private:
    struct Solid {
        Vec3 center, half;
        Quat rot;
        float reach2 = 0.0f;  ///< squared radius of a sphere round the box, with room
    };
    /// True when the face (corners in part space) lies in one of mSolids other
    /// than mSelf and looks into it.
    bool hiddenFace(const Vec3 (&c)[4], const Vec3& normal) const;

    std::shared_ptr<Mesh> mMesh;
    std::vector<Solid> mSolids;  ///< boxes of the description being added
    int mSelf = -1;
    Mat4 mXf{1.0f};
    Color mColor = Color::white();
};

/// Registers the "mesh" JSON loader ("Meshes/NAME").
void registerMeshLoader();

}  // namespace eng
