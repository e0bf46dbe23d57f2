#include "engine/render/mesh.h"

#include <limits>

#include "engine/render/detail/gpu_handles.h"
#include "engine/render/detail/render_internal.h"

namespace eng {

render_detail::MeshGpu& render_detail::meshGpu(const Mesh& m) {
    if (!m.mGpu) m.mGpu = std::make_unique<MeshGpu>();
    return *m.mGpu;
}

Mesh::Mesh() = default;

Mesh::~Mesh() {
    if (mGpu && mGpu->vbo && render_detail::releaseMeshGpu) render_detail::releaseMeshGpu(*mGpu);
}

void Mesh::recalculateBounds() {
    if (positions.empty()) {
        mBounds = {};
        return;
    }
    Vec3 mn(std::numeric_limits<float>::max()), mx(-std::numeric_limits<float>::max());
    for (const Vec3& p : positions) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    mBounds = Bounds::fromMinMax(mn, mx);
}

void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3(0.0f));
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Left-handed winding: the face normal is cross(c - a, b - a).
        Vec3 n = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) n = normalizeSafe(n);
}

void Mesh::clear() {
    positions.clear();
    normals.clear();
    tangents.clear();
    colors.clear();
    uvs.clear();
    triangles.clear();
    mBounds = {};
    markChanged();
}

void Mesh::append(const Mesh& o, const Mat4& m) {
    const uint32_t base = static_cast<uint32_t>(positions.size());
    const size_t n = o.positions.size();
    const Mat3 nm = glm::transpose(glm::inverse(Mat3(m)));
    // Keep optional arrays aligned with positions when either side has them.
    auto fill = [&](auto& dst, const auto& src, auto def, auto xf) {
        if (dst.empty() && src.empty()) return;
        dst.resize(base, def);
        for (size_t i = 0; i < n; ++i) dst.push_back(i < src.size() ? xf(src[i]) : def);
    };
    for (size_t i = 0; i < n; ++i) positions.push_back(Vec3(m * Vec4(o.positions[i], 1.0f)));
    fill(normals, o.normals, Vec3(0, 1, 0), [&](const Vec3& v) { return normalizeSafe(nm * v); });
    fill(tangents, o.tangents, Vec4(1, 0, 0, 1),
         [&](const Vec4& t) { return Vec4(normalizeSafe(Mat3(m) * Vec3(t)), t.w); });
    fill(colors, o.colors, Color::white(), [](const Color& c) { return c; });
    fill(uvs, o.uvs, Vec2(0.0f), [](const Vec2& v) { return v; });
    for (uint32_t t : o.triangles) triangles.push_back(base + t);
    recalculateBounds();
    markChanged();
}

}  // namespace eng
