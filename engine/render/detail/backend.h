#pragma once
// Engine-internal: what the render system hands a backend each frame.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/detail/render_internal.h"

namespace eng {
class MeshRenderer;
class Material;
class Light;
class SkinnedMeshRenderer;
}  // namespace eng

namespace eng::render_detail {

struct FrameView {
    bool hasCamera = false;
    Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
    Vec3 pos{0.0f}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    float nearClip = 0.3f, farClip = 1000.0f, fovY = 60.0f, aspect = 1.0f;
    Color clear{0, 0, 0, 1};
    int width = 1, height = 1;
    bool cacheStatic = false;  // the camera's cacheStatic
};

struct DrawItem {
    const MeshRenderer* renderer;
    Mesh* mesh;
    const Material* material;
    Mat4 model;
    float distance;  // from the camera, for sorting
};

struct SkinnedDrawItem {
    const SkinnedMeshRenderer* renderer;
    const Material* material;
    Mat4 model;
};

/// The frame's visible scene, gathered once and drawn by a backend.
struct SceneList {
    FrameView view;
    std::vector<DrawItem> opaque, blended, casters;
    std::vector<SkinnedDrawItem> skinned,
        skinnedCasters;  // visible skinned figures; those casting shadows
    Light* light = nullptr;
};

/// Fills `out` from the registry: culls against the camera frustum, sorts.
void gatherScene(SceneList& out, int w, int h);
/// The skinned part of the list (gatherScene calls it after the camera is set).
void gatherSkinned(SceneList& out);

class Backend {
  public:
    virtual ~Backend() = default;
    virtual void renderScene(const SceneList& scene) = 0;
    virtual void renderOverlay() = 0;
    virtual bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) = 0;
    virtual void finish() {}
};

std::unique_ptr<Backend> makeGlBackend();  // nullptr when GL cannot start

}  // namespace eng::render_detail
