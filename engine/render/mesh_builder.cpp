/*
 * Assembles a Mesh from simple shapes, called from code or listed in a JSON description. The
 * shapes compute their corners in part space and pass them to addVertex, which applies mXf and the
 * current colour; each shape then winds its triangles to face along its normals. addJson runs over
 * the parts twice, first collecting the opaque boxes, then emitting shapes, so that addWedge can
 * leave out faces buried in another box. build hands over the finished mesh and starts an empty
 * one.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/json_util.h"
#include "engine/core/log.h"

namespace eng {

MeshBuilder::MeshBuilder() : mMesh(std::make_shared<Mesh>()) {}

uint32_t MeshBuilder::addVertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
    return addVertex(p, n, uv, mColor);
}

// The four arrays grow together, so one index is valid in all of them. The returned index counts
// from the start of the current mesh and means nothing after build(). Normalising again removes
// any scale that mXf puts on the normal.
uint32_t MeshBuilder::addVertex(const Vec3& p, const Vec3& n, const Vec2& uv, const Color& c) {
    Mesh& m = *mMesh;
    m.positions.push_back(Vec3(mXf * Vec4(p, 1.0f)));
    m.normals.push_back(normalizeSafe(Mat3(mXf) * n));
    m.uvs.push_back(uv);
    m.colors.push_back(c);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

void MeshBuilder::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
    mMesh->triangles.insert(mMesh->triangles.end(), {a, b, c});
}

// The corners must run around the quad in order, in either direction, because the winding is
// worked out from normal. Both triangles share the diagonal from p0 to p2. The four vertices are
// not shared with other faces, which keeps edges hard and lets each face have its own uvs.
void MeshBuilder::addFace(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                          const Vec3& normal, const Vec2& uv0, const Vec2& uv1, const Vec2& uv2,
                          const Vec2& uv3) {
    uint32_t a = addVertex(p0, normal, uv0), b = addVertex(p1, normal, uv1);
    uint32_t c = addVertex(p2, normal, uv2), d = addVertex(p3, normal, uv3);
    // Front faces have cross(b - a, c - a) pointing away from the normal (left-handed).
    // The diagonals' cross product stays valid when one edge has zero length.
    bool flip = glm::dot(glm::cross(p2 - p0, p3 - p1), normal) > 0.0f;
    if (flip) {
        addTriangle(a, c, b);
        addTriangle(a, d, c);
    } else {
        addTriangle(a, b, c);
        addTriangle(a, c, d);
    }
}

// Tells whether a face lies wholly inside one of the collected boxes. Take unit boxes at x = 0 and
// x = 1: the first one's +x face is at 0.5, on the surface of the second, and the probe at 0.51 is
// inside it, so the face is hidden. The second one's -x face goes the same way. A face covered
// only by two boxes together is kept, since each box is tested alone.
bool MeshBuilder::hiddenFace(const Vec3 (&c)[4], const Vec3& normal) const {
    const Vec3 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    for (size_t i = 0; i < mSolids.size(); ++i) {
        // A box's own faces lie on its surface and are not to be tested against it. For parts that
        // are not collected boxes mSelf is -1, which matches no index, so they are tested against
        // every box.
        if (static_cast<int>(i) == mSelf) continue;
        const Solid& s = mSolids[i];
        // Most boxes of a model are far from the face: out on one corner's distance.
        if (glm::dot(c[0] - s.center, c[0] - s.center) > s.reach2) continue;
        const Quat inv = glm::conjugate(s.rot);
        // The conjugate of a unit quaternion is its inverse, so this brings the point into the
        // box's own axes, where the test is a plain comparison with the half sizes.
        auto inside = [&](const Vec3& p, float margin) {
            const Vec3 l = glm::abs(inv * (p - s.center));
            return l.x <= s.half.x + margin && l.y <= s.half.y + margin && l.z <= s.half.z + margin;
        };
        // Every corner in the box (a box is convex, so the whole face is), and
        // just in front of the face is the box's inside: a face flush with the
        // box's own surface and facing out (a decal) stays.
        const float probe = std::min(0.01f, 0.5f * std::min({s.half.x, s.half.y, s.half.z}));
        // Corners may stick out by 1e-4 to absorb rounding, but the probe must be inside by that
        // much. The probe distance is at most half the smallest half size, so it does not come out
        // on the far side of a thin box: a thickness of 0.01 gives 0.0025.
        if (inside(c[0], 1e-4f) && inside(c[1], 1e-4f) && inside(c[2], 1e-4f) &&
            inside(c[3], 1e-4f) && inside(mid + normal * probe, -1e-4f))
            return true;
    }
    return false;
}

void MeshBuilder::addBox(const Vec3& center, const Vec3& size, const Quat& rot) {
    addWedge(center, size, 1.0f, rot);
}

void MeshBuilder::addWedge(const Vec3& center, const Vec3& size, float frontHeight,
                           const Quat& rot) {
    const Vec3 h = size * 0.5f;
    // Height of the front top edge, measured from the centre. With size.y = 2, a frontHeight of
    // 0.25 gives -1 + 0.5 = -0.5, while 1 gives +1, level with the back, which is how addBox gets
    // its box.
    const float fh = -h.y + size.y * std::clamp(frontHeight, 0.0f, 1.0f);
    auto P = [&](float x, float y, float z) { return center + rot * Vec3(x, y, z); };
    auto N = [&](const Vec3& n) { return normalizeSafe(rot * n); };
    // corners: back (z-) top at +h.y, front (z+) top at fh
    Vec3 lbb = P(-h.x, -h.y, -h.z), rbb = P(h.x, -h.y, -h.z), lbf = P(-h.x, -h.y, h.z),
         rbf = P(h.x, -h.y, h.z);
    Vec3 ltb = P(-h.x, h.y, -h.z), rtb = P(h.x, h.y, -h.z), ltf = P(-h.x, fh, h.z),
         rtf = P(h.x, fh, h.z);
    // Faces inside another box of the description are left out (see the header).
    auto face = [&](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& n,
                    const Vec2& uv0, const Vec2& uv1, const Vec2& uv2, const Vec2& uv3) {
        // mSolids is filled only while addJson runs, so shapes added directly from code keep all
        // their faces.
        if (!mSolids.empty() && hiddenFace({p0, p1, p2, p3}, n)) return;
        addFace(p0, p1, p2, p3, n, uv0, uv1, uv2, uv3);
    };
    Vec2 uvs(size.x, size.z);
    face(lbb, rbb, rbf, lbf, N({0, -1, 0}), {0, 0}, {uvs.x, 0}, {uvs.x, uvs.y},
         {0, uvs.y});  // bottom
    // top (sloped for wedges)
    Vec3 topN = glm::cross(Vec3(0, fh - h.y, size.z), Vec3(1, 0, 0));
    // The slope along z crossed with +x gives (0, size.z, h.y - fh): straight up for a box,
    // leaning to the front for a wedge. A unit wedge with frontHeight 0 gives (0, 1, 1), a 45
    // degree slope.
    face(ltb, rtb, rtf, ltf, N(normalizeSafe(topN)), {0, 0}, {uvs.x, 0}, {uvs.x, uvs.y},
         {0, uvs.y});
    face(lbb, rbb, rtb, ltb, N({0, 0, -1}), {0, 0}, {size.x, 0}, {size.x, size.y},
         {0, size.y});  // back
    // When the front height is 0 the top meets the bottom at the front edge, so the front face
    // would have no area.
    const bool frontFace = fh > -h.y + 1e-5f;
    if (frontFace)
        face(lbf, rbf, rtf, ltf, N({0, 0, 1}), {0, 0}, {size.x, 0}, {size.x, fh + h.y},
             {0, fh + h.y});
    // sides: quads (degenerate front edge still fine)
    face(lbb, lbf, ltf, ltb, N({-1, 0, 0}), {0, 0}, {size.z, 0}, {size.z, size.y}, {0, size.y});
    face(rbb, rbf, rtf, rtb, N({1, 0, 0}), {0, 0}, {size.z, 0}, {size.z, size.y}, {0, size.y});
}

void MeshBuilder::addCylinder(const Vec3& center, float radius, float height, int axis,
                              int segments, const Quat& rot) {
    segments = std::clamp(segments, 3, 128);
    axis = std::clamp(axis, 0, 2);
    // Local frame: cylinder along local y, then mapped to the chosen axis.
    Quat toAxis = axis == 0   ? angleAxis(-90.0f, {0, 0, 1})
                  : axis == 2 ? angleAxis(90.0f, {1, 0, 0})
                              : identityQuat();
    // toAxis is applied first and turns local y onto x or z; rot then turns the cylinder as
    // placed.
    Quat r = rot * toAxis;
    const float hh = height * 0.5f;
    auto P = [&](const Vec3& v) { return center + r * v; };
    const Vec3 up = r * Vec3(0, 1, 0);
    // Caps as fans.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap == 0 ? hh : -hh;
        Vec3 n = cap == 0 ? up : -up;
        uint32_t c = addVertex(P({0, y, 0}), n, {0.5f, 0.5f});
        uint32_t first = 0;
        // The loop runs one past the last segment, repeating the first rim position. Each step
        // from i = 1 on can then join the centre with v and v - 1, without wrapping the index.
        for (int i = 0; i <= segments; ++i) {
            float a = 2.0f * kPi * i / segments;
            Vec3 p(std::cos(a) * radius, y, std::sin(a) * radius);
            uint32_t v = addVertex(P(p), n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
            if (i == 0) first = v;
            if (i > 0) {
                Vec3 pa = mMesh->positions[c], pb = mMesh->positions[v - 1],
                     pc = mMesh->positions[v];
                // The stored positions already include mXf, so the normal must be turned by it as
                // well before the two are compared.
                bool flip = glm::dot(glm::cross(pb - pa, pc - pa), Vec3(Mat3(mXf) * n)) > 0.0f;
                if (flip)
                    addTriangle(c, v, v - 1);
                else
                    addTriangle(c, v - 1, v);
            }
        }
        (void)first;
    }
    // Side: smooth, one vertex pair per segment edge (fewer vertices to transform).
    const uint32_t base = static_cast<uint32_t>(mMesh->positions.size());
    // The last pair repeats the first position with u = 1 instead of 0; sharing the vertices would
    // squeeze the whole texture backwards into the last segment. With 12 segments this makes 13
    // pairs, 26 vertices.
    for (int i = 0; i <= segments; ++i) {
        float a = 2.0f * kPi * i / segments;
        Vec3 d(std::cos(a), 0, std::sin(a));
        addVertex(P(d * radius + Vec3(0, -hh, 0)), r * d, {float(i) / segments, 0});
        addVertex(P(d * radius + Vec3(0, hh, 0)), r * d, {float(i) / segments, 1});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t b0 = base + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        Vec3 pa = mMesh->positions[b0], pb = mMesh->positions[b1], pc = mMesh->positions[t1];
        // The sum of the two edge normals points out through the middle of the segment, which
        // makes it a steady reference for the winding.
        Vec3 outward = mMesh->normals[b0] + mMesh->normals[b1];
        if (glm::dot(glm::cross(pb - pa, pc - pa), outward) > 0.0f) {
            addTriangle(b0, t1, b1);
            addTriangle(b0, t0, t1);
        } else {
            addTriangle(b0, b1, t1);
            addTriangle(b0, t1, t0);
        }
    }
}

void MeshBuilder::addSphere(const Vec3& center, float radius, int segments, int rings) {
    segments = std::clamp(segments, 3, 128);
    rings = std::clamp(rings, 2, 64);
    uint32_t base = static_cast<uint32_t>(mMesh->positions.size());
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / rings;
        float phi = kPi * v;  // 0 top .. pi bottom
        // Each ring has segments + 1 vertices, with the seam doubled for the uvs, and each pole is
        // a full ring of vertices at one point. The default JSON sphere, 12 by 8, has 13 * 9 = 117
        // vertices.
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / segments;
            float th = 2.0f * kPi * u;
            Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            addVertex(center + n * radius, n, {u, 1.0f - v});
        }
    }
    const uint32_t row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = base + r * row + s, b = a + 1, c = a + row, d = c + 1;
            // Each triangle oriented on its own: the rows at the poles are degenerate.
            auto tri = [&](uint32_t i, uint32_t j, uint32_t k) {
                const auto& P = mMesh->positions;
                Vec3 out = mMesh->normals[i] + mMesh->normals[j] + mMesh->normals[k];
                if (glm::dot(glm::cross(P[j] - P[i], P[k] - P[i]), out) > 0.0f)
                    addTriangle(i, k, j);
                else
                    addTriangle(i, j, k);
            };
            // In the top row a and b are both at the pole, so this triangle has no area and the
            // next one fills the gap; in the bottom row c and d meet and it is the other way
            // round.
            tri(a, b, d);
            tri(a, d, c);
        }
}

void MeshBuilder::addPlane(const Vec3& center, const Vec2& size, const Vec2& uvScale,
                           const Quat& rot) {
    Vec2 h = size * 0.5f;
    auto P = [&](float x, float z) { return center + rot * Vec3(x, 0, z); };
    // uvScale is the uv reached at the far corner, so (4, 2) repeats a tiling texture four times
    // along x and twice along z.
    addFace(P(-h.x, -h.y), P(h.x, -h.y), P(h.x, h.y), P(-h.x, h.y), rot * Vec3(0, 1, 0), {0, 0},
            {uvScale.x, 0}, {uvScale.x, uvScale.y}, {0, uvScale.y});
}

void MeshBuilder::addQuad(const Vec3& center, const Vec2& size, const Quat& rot) {
    Vec2 h = size * 0.5f;
    auto P = [&](float x, float y) { return center + rot * Vec3(x, y, 0); };
    addFace(P(-h.x, -h.y), P(h.x, -h.y), P(h.x, h.y), P(-h.x, h.y), rot * Vec3(0, 0, -1), {0, 0},
            {1, 0}, {1, 1}, {0, 1});
}

void MeshBuilder::addJson(const nlohmann::json& desc) {
    if (!desc.is_object() || !desc.contains("parts") || !desc["parts"].is_array()) {
        Log::warning("[render] mesh description without a \"parts\" array");
        return;
    }
    const Color saved = mColor;
    // The opaque boxes of the description, in part space: faces inside them are not drawn.
    mSolids.clear();
    std::vector<int> solidOf;
    for (const auto& part : desc["parts"]) {
        // Pushed before any check can skip the part, so solidOf has one entry per part and the
        // second pass can look it up by position.
        solidOf.push_back(-1);
        if (!part.is_object() || part.size() != 1 || part.begin().key() != "box") continue;
        const auto& f = part.begin().value();
        Solid sb{Vec3(0.0f), Vec3(0.5f), identityQuat()};
        Color c = saved;
        Vec3 size(1.0f);
        json::read(f, "center", sb.center);
        json::read(f, "size", size);
        json::read(f, "color", c);
        json::readEuler(f, "rotation", sb.rot);
        sb.half = glm::abs(size) * 0.5f;
        // A see-through box must not hide what is inside it, and a flat one has no inside. Writing
        // the size test as a negated "greater than" also turns away NaN sizes.
        if (c.a < 1.0f || !(sb.half.x > 0.0f && sb.half.y > 0.0f && sb.half.z > 0.0f)) continue;
        // The extra 0.01 is well above the 1e-4 tolerance in hiddenFace, so the quick distance
        // check there cannot drop a box the full test would accept. A unit box gives 0.866 + 0.01
        // = 0.876, about 0.767 squared.
        const float reach = glm::length(sb.half) + 0.01f;
        sb.reach2 = reach * reach;
        solidOf.back() = static_cast<int>(mSolids.size());
        mSolids.push_back(sb);
    }
    size_t partIndex = 0;
    for (const auto& part : desc["parts"]) {
        mSelf = solidOf[partIndex++];
        if (!part.is_object() || part.size() != 1) {
            Log::warning("[render] mesh part must be an object with one shape");
            continue;
        }
        const std::string kind = part.begin().key();
        const auto& f = part.begin().value();
        Vec3 center(0.0f), size(1.0f);
        Color color = saved;
        Quat rot = identityQuat();
        json::read(f, "center", center);
        json::read(f, "color", color);
        json::readEuler(f, "rotation", rot);
        // Starts from the saved colour for each part, so one part's colour does not carry over to
        // the next.
        mColor = color;
        if (kind == "box" || kind == "wedge") {
            json::read(f, "size", size);
            float front = 0.0f;
            json::read(f, "frontHeight", front);
            if (kind == "box")
                addBox(center, size, rot);
            else
                addWedge(center, size, front, rot);
        } else if (kind == "cylinder") {
            float radius = 0.5f, height = 1.0f;
            int segments = 12, axis = 1;
            std::string ax;
            json::read(f, "radius", radius);
            json::read(f, "height", height);
            json::read(f, "segments", segments);
            if (json::read(f, "axis", ax)) axis = ax == "x" ? 0 : ax == "z" ? 2 : 1;
            addCylinder(center, radius, height, axis, segments, rot);
        } else if (kind == "sphere") {
            float radius = 0.5f;
            int segments = 12, rings = 8;
            json::read(f, "radius", radius);
            json::read(f, "segments", segments);
            json::read(f, "rings", rings);
            addSphere(center, radius, segments, rings);
        } else if (kind == "plane" || kind == "quad") {
            Vec2 s2(1.0f), uvScale(1.0f);
            json::read(f, "size", s2);
            json::read(f, "uvScale", uvScale);
            if (kind == "plane")
                addPlane(center, s2, uvScale, rot);
            else
                addQuad(center, s2, rot);
        } else {
            Log::warning("[render] unknown mesh part '" + kind + "' skipped");
        }
    }
    // Left in place, these boxes would hide faces of shapes added later from code.
    mSolids.clear();
    mSelf = -1;
    mColor = saved;
}

std::shared_ptr<Mesh> MeshBuilder::build() {
    // The move leaves mMesh empty, so a new mesh is made before returning and the builder can be
    // used again. Its colour and transform carry over to the next mesh.
    auto m = std::move(mMesh);
    m->recalculateBounds();
    m->markChanged();
    mMesh = std::make_shared<Mesh>();
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::fromJson(const nlohmann::json& desc) {
    MeshBuilder b;
    b.addJson(desc);
    auto m = b.build();
    // Boxes, wedges, cylinders and spheres are closed; a plane or a quad is one-sided.
    bool closed = m->triangleCount() > 0;
    // One part of another kind is enough to clear the flag for the whole mesh, and so is a
    // malformed part, whose kind becomes the empty string. A description that yields no triangles
    // is not closed either.
    if (desc.is_object() && desc.contains("parts") && desc["parts"].is_array())
        for (const auto& part : desc["parts"]) {
            const std::string kind = part.is_object() && part.size() == 1 ? part.begin().key() : "";
            closed = closed &&
                     (kind == "box" || kind == "wedge" || kind == "cylinder" || kind == "sphere");
        }
    m->setClosed(closed);
    return m;
}

void registerMeshLoader() {
    Resources::registerJsonLoader("mesh",
                                  [](const nlohmann::json& doc) -> std::shared_ptr<Resource> {
                                      // A document without a usable "parts" array still gives a
                                      // mesh, an empty one, along with the warning from addJson.
                                      return MeshBuilder::fromJson(doc);
                                  });
}

}  // namespace eng
