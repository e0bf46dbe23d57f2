#pragma once
// Builds a road block's surface when the block loads: a cross-section (lanes
// with their markings, shoulders, kerbs, sidewalks, side skirts) swept along
// the block's control points, in the object's own frame. The same triangles go
// to the MeshCollider on the object, so the wheels feel exactly what is drawn.
// The first and last rows sit on the entry and exit points, square to their
// directions, so chained blocks meet without a gap or a step.
//
// Fields: "points" (control point names, default CP000, CP001, ...), "lanes",
// "laneWidth", "shoulder", "kerbWidth", "kerbHeight", "sidewalk", "groundY" (the
// surrounding ground's height: sidewalks above it get an embankment down to
// "skirt" below it, sidewalks below it a wall up to "parapet" above it),
// "spacing" (metres per row),
// "centerLine" ("double", "dashed" or "none"), "dash" and "gap" (metres),
// colours "asphalt", "line", "centerColor", "shoulderColor", "kerb", "kerbAlt",
// "sidewalkColor", "skirtColor", and "collider" (default true).
// "groundWidth" (0: none) adds the surrounding ground ("groundColor", flat at
// groundY - "groundDrop") from the sidewalks' back out to that distance from the
// centre line. It is swept with the road, so it ends exactly on the block's entry
// and exit lines and never lies over the next block's road; it is drawn only,
// not part of the collider (the ground's own box colliders carry the cars).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class MeshBuilder;
}

namespace game {

class RoadMesh : public eng::Component {
  public:
    void read(const eng::Json& fields) override;
    void awake() override;

    /// Rebuilds the mesh (and the collider) from the control points' current places.
    void rebuild();
    /// Half width of the paved part (lanes and shoulders), metres.
    float halfWidth() const { return lanes * laneWidth * 0.5f + shoulder; }

    std::vector<std::string> points;
    int lanes = 6;
    float laneWidth = 5.0f;
    float shoulder = 1.0f;
    float kerbWidth = 0.4f;
    float kerbHeight = 0.15f;
    float sidewalk = 3.0f;
    float skirt = 0.3f;
    float groundY = 0.0f;
    float parapet = 0.8f;
    float spacing = 3.0f;
    std::string centerLine = "double";
    float dash = 3.0f;
    float gap = 6.0f;
    eng::Color asphalt{0.22f, 0.22f, 0.24f, 1.0f};
    eng::Color line{0.92f, 0.92f, 0.88f, 1.0f};
    eng::Color centerColor{0.95f, 0.78f, 0.15f, 1.0f};
    eng::Color shoulderColor{0.27f, 0.27f, 0.28f, 1.0f};
    eng::Color kerb{0.75f, 0.75f, 0.72f, 1.0f};
    eng::Color kerbAlt{0.75f, 0.75f, 0.72f, 1.0f};
    eng::Color sidewalkColor{0.55f, 0.53f, 0.5f, 1.0f};
    eng::Color skirtColor{0.35f, 0.45f, 0.25f, 1.0f};
    float groundWidth = 0.0f;
    float groundDrop = 0.04f;
    eng::Color groundColor{0.4f, 0.55f, 0.33f, 1.0f};
    bool collider = true;

    /// Index (into the mesh's triangle list) where the ground's triangles begin;
    /// the road's own, the collider's, come before it.
    size_t groundTriangleStart() const { return mGroundStart; }

  private:
    size_t mGroundStart = 0;
    bool collectPoints(std::vector<eng::Vec3>& pts, eng::Vec3& startDir, eng::Vec3& endDir) const;
};

}  // namespace game
