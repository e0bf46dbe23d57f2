/*
 * Keeps a mesh's arrays in step with the data derived from them: bounds, normals, hull and GPU
 * copy. dropMeshCpuCopy empties the arrays of a static mesh; recalculating or appending first
 * calls ensureCpuCopy, which refills them through a hook set by the backend. markChanged raises
 * mVersion, and hull compares that number with its own to tell whether its cached corners are
 * stale.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <unordered_set>

#include "engine/render/detail/gpu_handles.h"
#include "engine/render/detail/render_internal.h"

namespace eng {

render_detail::MeshGpu& render_detail::meshGpu(const Mesh& m) {
    if (!m.mGpu) m.mGpu = std::make_unique<MeshGpu>();
    return *m.mGpu;
}

bool (*render_detail::restoreMeshCpu)(Mesh&) = nullptr;

void render_detail::dropMeshCpuCopy(Mesh& m) {
    // A second drop would overwrite the saved counts with zeros.
    if (m.mDropped || m.mDynamic || !m.tangents.empty()) return;
    m.hull();  // kept: it needs the positions
    m.mDroppedVertices = m.positions.size();
    m.mDroppedTriangles = m.triangles.size() / 3;
    m.mDropped = true;
    // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
    auto drop = [](auto& v) { std::decay_t<decltype(v)>().swap(v); };
    drop(m.positions);
    drop(m.normals);
    drop(m.colors);
    drop(m.uvs);
    drop(m.triangles);
}

bool Mesh::ensureCpuCopy() {
    if (!mDropped) return true;
    // mDropped is still true while the hook runs, so vertexCount() reports the saved counts then.
    // It also stays true after a failure, so a later call tries again.
    if (!render_detail::restoreMeshCpu || !render_detail::restoreMeshCpu(*this)) return false;
    mDropped = false;
    return true;
}

const std::array<Vec3, 16>& Mesh::hull() const {
    if (mHullVersion == mVersion) return mHull;
    if (mDropped) return mHull;  // made before the drop
    mHullVersion = mVersion;
    const Vec3 mn = mBounds.min(), mx = mBounds.max();
    if (positions.empty()) {
        // With no vertices the bounds box is used: bit 0 picks x, bit 1 z and bit 3 y. Low corners
        // fill 0 to 7 and high ones 8 to 15, each corner twice because bit 2 is unused.
        for (int i = 0; i < 16; ++i)
            mHull[size_t(i)] = Vec3(i & 1 ? mx.x : mn.x, i & 8 ? mx.y : mn.y, i & 2 ? mx.z : mn.z);
        return mHull;
    }
    // Support of the vertices along eight directions across the ground, 45 degrees apart.
    const float c = std::sqrt(0.5f);
    const Vec2 dir[8] = {{1, 0}, {c, c}, {0, 1}, {-c, c}, {-1, 0}, {-c, -c}, {0, -1}, {c, -c}};
    float sup[8];
    float y0 = std::numeric_limits<float>::max(), y1 = -y0;
    for (float& v : sup) v = -std::numeric_limits<float>::max();
    for (const Vec3& p : positions) {
        for (int j = 0; j < 8; ++j) sup[j] = std::max(sup[j], dir[j].x * p.x + dir[j].y * p.z);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    for (int j = 0; j < 8; ++j) {
        // The corner where side planes j and j + 1 meet.
        const Vec2 a = dir[j], e = dir[(j + 1) % 8];
        const float sa = sup[j], se = sup[(j + 1) % 8];
        // Cramer's rule for the point lying on both planes. Neighbouring directions are 45 degrees
        // apart, so det is about 0.707 and never zero. A disc of radius 1 gives, for j = 0, x = 1
        // and z = (1 - 0.707) / 0.707 = 0.414.
        const float det = a.x * e.y - a.y * e.x;
        const float x = (sa * e.y - a.y * se) / det, z = (a.x * se - sa * e.x) / det;
        mHull[size_t(j)] = Vec3(x, y0, z);
        mHull[size_t(8 + j)] = Vec3(x, y1, z);
    }
    return mHull;
}

std::unordered_set<Mesh*>& render_detail::liveMeshes() {
    static std::unordered_set<Mesh*> all;
    return all;
}

Mesh::Mesh() { render_detail::liveMeshes().insert(this); }

Mesh::~Mesh() {
    render_detail::liveMeshes().erase(this);
    if (mGpu && mGpu->vbo && render_detail::releaseMeshGpu) render_detail::releaseMeshGpu(*mGpu);
}

void Mesh::recalculateBounds() {
    ensureCpuCopy();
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
    ensureCpuCopy();
    normals.assign(positions.size(), Vec3(0.0f));
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Left-handed winding: the face normal is cross(c - a, b - a).
        Vec3 n = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
        // n keeps its length, twice the triangle's area, so larger faces weigh more in a shared
        // vertex's normal.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) n = normalizeSafe(n);
}

void Mesh::clear() {
    mDropped = false;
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
    ensureCpuCopy();
    // The arrays of a drawn mesh are only a copy of its GPU buffers: bringing them back changes
    // nothing the mesh shows.
    const_cast<Mesh&>(o).ensureCpuCopy();
    const uint32_t base = static_cast<uint32_t>(positions.size());
    const size_t n = o.positions.size();
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns
    // (1, 1, 0) into (0.5, 1, 0) before normalising. The linear part of m must be invertible.
    const Mat3 nm = glm::transpose(glm::inverse(Mat3(m)));
    // Keep optional arrays aligned with positions when either side has them.
    auto fill = [&](auto& dst, const auto& src, auto def, auto xf) {
        if (dst.empty() && src.empty()) return;
        // base is the vertex count before the append. Adding 3 coloured vertices to 4 uncoloured
        // ones first writes 4 whites, so the new colours land at 4 to 6.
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
