#pragma once
// Tyre marks of one wheel: a ring of the last MAX_MARKS sections drawn as quads
// in one dynamic mesh. Sections are written into fixed arrays as they are
// added; the mesh is refreshed in place once, after the frame's per-frame work,
// and only in frames in which a section was added. Positions are in the marks'
// own frame (world position plus PlayerCar::skidOffset), so the marks move with
// the world when its origin is shifted.
// JSON: { "type": "Skidmark", "skidmarksMaterial": "Materials/NAME" | { material fields } }
#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class Material;
class Mesh;
class MeshRenderer;
}  // namespace eng

namespace game {

class Skidmark : public eng::Component {
  public:
    /// A vertex colour of four 8-bit channels.
    struct Color32 {
        uint8_t r = 0, g = 0, b = 0, a = 0;
    };

    struct MarkSection {
        eng::Vec3 Pos{0.0f};
        eng::Vec3 Normal{0.0f};
        eng::Vec4 Tangent{0.0f};
        eng::Vec3 Posl{0.0f};
        eng::Vec3 Posr{0.0f};
        uint8_t Intensity = 0;
        int LastIndex = 0;  // a slot never written reads as "continues slot 0"
    };

    static constexpr int MAX_MARKS = 128;
    static constexpr float MARK_WIDTH = 0.35f;
    static constexpr float GROUND_OFFSET = 0.02f;
    static constexpr float MIN_DISTANCE = 1.0f;
    static constexpr float MIN_SQR_DISTANCE = MIN_DISTANCE * MIN_DISTANCE;

    Skidmark() = default;
    /// Copies the material only; a copy starts with an empty ring.
    Skidmark(const Skidmark& o);
    ~Skidmark() override;

    /// Adds a section of the mark that ended in slot `lastIndex` (-1 starts a new
    /// mark). Returns the slot written; `lastIndex` when pos is within MIN_DISTANCE
    /// of that section (slot 0 is not tested); -1 for a negative intensity.
    /// Intensity above 1 counts as 1.
    int AddSkidMark(const eng::Vec3& pos, const eng::Vec3& normal, float intensity, int lastIndex);
    /// Writes the quad of the slot at markIndex into the arrays.
    void UpdateSkidmarksMesh();

    void read(const eng::Json& j) override;
    void start() override;
    void lateUpdate() override;

    const MarkSection& section(int i) const { return skidmarks[static_cast<size_t>(i)]; }
    int nextIndex() const { return markIndex; }
    bool pendingUpload() const { return updated; }
    const std::shared_ptr<eng::Mesh>& mesh() const { return marksMesh; }
    const Color32& color(int vertex) const { return colors[static_cast<size_t>(vertex)]; }
    const eng::Vec3& vertex(int i) const { return vertices[static_cast<size_t>(i)]; }
    uint32_t triangleIndex(int i) const { return triangles[static_cast<size_t>(i)]; }
    /// Uploads so far (frames in which the mesh was refreshed).
    int uploads() const { return mUploads; }

    std::shared_ptr<eng::Material> skidmarksMaterial;

  private:
    static constexpr size_t kVerts = MAX_MARKS * 4;
    void ensureSetUp();

    int markIndex = 0;
    std::array<MarkSection, MAX_MARKS> skidmarks{};
    std::shared_ptr<eng::Mesh> marksMesh;
    eng::MeshRenderer* mr = nullptr;
    std::array<eng::Vec3, kVerts> vertices{};
    std::array<eng::Vec3, kVerts> normals{};
    std::array<eng::Vec4, kVerts> tangents{};
    std::array<Color32, kVerts> colors{};
    std::array<eng::Vec2, kVerts> uvs{};
    std::array<uint32_t, MAX_MARKS * 6> triangles{};
    bool updated = false;
    bool haveSetBounds = false;
    int mUploads = 0;
};

}  // namespace game
