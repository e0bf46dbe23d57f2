#pragma once
// Backend data behind a Mesh or a Texture (GL names); made and owned by the GL
// backend, never seen outside the render module.
#include <cstddef>
#include <unordered_set>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace eng::render_detail {

struct MeshGpu {
    unsigned vao = 0, vbo = 0, ibo = 0;
    size_t vertexCapacity = 0, indexCapacity = 0;
    unsigned version = 0;
    size_t indexCount = 0;
    unsigned context = 0;  // which backend instance made the names
};

struct TextureGpu {
    unsigned handle = 0;  // GL texture name, 0 until uploaded
    unsigned version = 0;
    unsigned context =
        0;  // backend instance that made the name (names from an older one are not reused)
};

/// Every mesh and texture alive (a backend going away reads back the ones
/// whose only copy it holds).
std::unordered_set<Mesh*>& liveMeshes();
std::unordered_set<Texture*>& liveTextures();

/// The backend slot of a mesh or texture (made on first use).
MeshGpu& meshGpu(const Mesh& m);
TextureGpu& textureGpu(const Texture& t);

}  // namespace eng::render_detail
