/*
 * Turns points along a tyre's path into a ribbon of dark quads kept in a ring of fixed size. Each
 * added section goes into the slot at markIndex and names the slot it continues;
 * UpdateSkidmarksMesh() then joins the two into a quad in the CPU arrays, so it must run before
 * markIndex moves on. lateUpdate() copies the arrays into the mesh when a quad has been written,
 * which keeps several additions in a frame to one upload. Once the ring is full, the oldest slot
 * is overwritten.
 */
#include "game/vehicles/skidmark.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace game {

// marksMesh stays null, so a copy builds its own mesh instead of writing into the buffers of the
// source.
Skidmark::Skidmark(const Skidmark& o) : eng::Component(o), skidmarksMaterial(o.skidmarksMaterial) {}

Skidmark::~Skidmark() = default;

void Skidmark::read(const eng::Json& j) {
    if (!j.is_object() || !j.contains("skidmarksMaterial")) return;
    eng::Material::readField(eng::Json{{"material", j["skidmarksMaterial"]}}, skidmarksMaterial);
}

void Skidmark::start() { ensureSetUp(); }

void Skidmark::ensureSetUp() {
    // start() and lateUpdate() both come here, so a section added before start() still finds its
    // mesh; later calls do nothing.
    if (marksMesh) return;
    mr = sceneObject().getComponent<eng::MeshRenderer>();
    if (!mr) mr = sceneObject().addComponent<eng::MeshRenderer>();
    // Full capacity up front: later refreshes rewrite the buffers in place.
    marksMesh = std::make_shared<eng::Mesh>();
    marksMesh->setDynamic(true);
    marksMesh->positions.resize(kVerts);
    marksMesh->normals.resize(kVerts);
    marksMesh->tangents.resize(kVerts);
    marksMesh->colors.resize(kVerts, eng::Color::clear());
    marksMesh->uvs.resize(kVerts);
    marksMesh->triangles.resize(triangles.size());
    mr->mesh = marksMesh;
    mr->castShadows = false;
    mr->receiveShadows = false;
    if (skidmarksMaterial)
        mr->material = skidmarksMaterial;
    else
        eng::Log::warning("[vehicles] skid marks '" + sceneObject().name() + "' have no material");
}

int Skidmark::AddSkidMark(const eng::Vec3& pos, const eng::Vec3& normal, float intensity,
                          int lastIndex) {
    if (intensity > 1.0f) intensity = 1.0f;
    // Written as a negation so that a NaN intensity is turned away as well.
    if (!(intensity >= 0.0f)) return -1;
    if (lastIndex >= MAX_MARKS || lastIndex < -1) lastIndex = -1;  // not one of ours
    // Handing back the old index keeps the caller's mark open while the wheel has moved too little
    // for a new section.
    if (lastIndex >= 1 &&
        eng::sqrMagnitude(pos - skidmarks[static_cast<size_t>(lastIndex)].Pos) < MIN_SQR_DISTANCE)
        return lastIndex;

    MarkSection& cur = skidmarks[static_cast<size_t>(markIndex)];
    cur.Pos = pos + normal * GROUND_OFFSET;
    cur.Normal = normal;
    // Truncates: 0.5 is stored as 127.
    cur.Intensity = static_cast<uint8_t>(intensity * 255.0f);
    cur.LastIndex = lastIndex;
    if (lastIndex != -1) {
        MarkSection& last = skidmarks[static_cast<size_t>(lastIndex)];
        // Sideways axis of the mark: moving along +z with a +y normal gives -x, so Posl lies 0.175
        // to the -x side.
        const eng::Vec3 c = glm::cross(cur.Pos - last.Pos, normal);
        const float len = glm::length(c);
        // A section on top of the last one (slot 0 is not distance-tested) or straight
        // above it has no direction of its own: it keeps the mark's.
        eng::Vec3 x = len > 1e-6f ? c / len : eng::Vec3(last.Tangent);
        // A stored tangent is a unit vector or still zero, so 0.5 tells the two apart.
        if (eng::sqrMagnitude(x) < 0.5f) x = eng::Vec3(1.0f, 0.0f, 0.0f);
        const eng::Vec3 half = x * (MARK_WIDTH * 0.5f);
        cur.Posl = cur.Pos + half;
        cur.Posr = cur.Pos - half;
        cur.Tangent = eng::Vec4(x, 1.0f);
        if (last.LastIndex == -1) {
            // The start takes its edges from the second section: the first quad has no area.
            last.Tangent = cur.Tangent;
            last.Posl = cur.Pos + half;
            last.Posr = cur.Pos - half;
        }
    }
    UpdateSkidmarksMesh();
    const int written = markIndex;
    markIndex = (markIndex + 1) % MAX_MARKS;
    return written;
}

void Skidmark::UpdateSkidmarksMesh() {
    const MarkSection& cur = skidmarks[static_cast<size_t>(markIndex)];
    if (cur.LastIndex == -1) return;  // a mark's first section draws nothing yet
    const MarkSection& last = skidmarks[static_cast<size_t>(cur.LastIndex)];
    const size_t v = static_cast<size_t>(markIndex) * 4;
    vertices[v + 0] = last.Posl;
    vertices[v + 1] = last.Posr;
    vertices[v + 2] = cur.Posl;
    vertices[v + 3] = cur.Posr;
    normals[v + 0] = normals[v + 1] = last.Normal;
    normals[v + 2] = normals[v + 3] = cur.Normal;
    tangents[v + 0] = tangents[v + 1] = last.Tangent;
    tangents[v + 2] = tangents[v + 3] = cur.Tangent;
    // Black in every section; the intensity is carried by alpha alone.
    colors[v + 0] = colors[v + 1] = Color32{0, 0, 0, last.Intensity};
    colors[v + 2] = colors[v + 3] = Color32{0, 0, 0, cur.Intensity};
    uvs[v + 0] = {0.0f, 0.0f};
    uvs[v + 1] = {1.0f, 0.0f};
    uvs[v + 2] = {0.0f, 1.0f};
    uvs[v + 3] = {1.0f, 1.0f};
    // Slot 3 owns vertices 12 to 15 and indices 18 to 23, with triangles 12, 14, 13 and 14, 15,
    // 13.
    const size_t t = static_cast<size_t>(markIndex) * 6;
    const auto i = static_cast<uint32_t>(v);
    triangles[t + 0] = i;
    triangles[t + 1] = i + 2;
    triangles[t + 2] = i + 1;
    triangles[t + 3] = i + 2;
    triangles[t + 4] = i + 3;
    triangles[t + 5] = i + 1;
    updated = true;
}

void Skidmark::lateUpdate() {
    if (!updated) return;
    ensureSetUp();
    updated = false;
    eng::Mesh& m = *marksMesh;
    std::copy(vertices.begin(), vertices.end(), m.positions.begin());
    std::copy(normals.begin(), normals.end(), m.normals.begin());
    std::copy(tangents.begin(), tangents.end(), m.tangents.begin());
    std::copy(triangles.begin(), triangles.end(), m.triangles.begin());
    // The mesh holds float colours, so each 8-bit channel is scaled to 0..1: 127 becomes about
    // 0.498.
    for (size_t i = 0; i < kVerts; ++i) {
        const Color32& c = colors[i];
        m.colors[i] = eng::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
    std::copy(uvs.begin(), uvs.end(), m.uvs.begin());
    if (!haveSetBounds) {
        // Huge fixed bounds: the marks are never culled and bounds are never recomputed.
        m.setBounds({eng::Vec3(0.0f), eng::Vec3(10000.0f)});
        haveSetBounds = true;
    }
    m.markChanged();
    if (mr) mr->mesh = marksMesh;
    ++mUploads;
}

}  // namespace game
