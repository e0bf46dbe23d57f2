#pragma once
// Engine-internal state shared by the render components and the backends.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/rect.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace eng {
class Camera;
class MeshRenderer;
class Light;
class LampFlare;
class SkyDome;
class ParticleEmitter;
class Texture;
}  // namespace eng

namespace eng::render_detail {

struct MeshGpu;

template <class T>
void addUnique(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
template <class T>
void removeOne(std::vector<T*>& v, T* p) {
    std::erase(v, p);
}

/// Enabled components, in the order they were enabled (creation order for scenes).
struct Registry {
    std::vector<Camera*> cameras;
    std::vector<MeshRenderer*> renderers;
    std::vector<Light*> lights;
    std::vector<LampFlare*> flares;
    std::vector<SkyDome*> skies;
    std::vector<ParticleEmitter*> emitters;  // every live emitter
};
Registry& registry();

struct Quad2D {
    Rect r;
    Color c;
    const Texture* tex;
    Rect uv;
    float rotation;
    Vec2 pivot;
    Rect clip;  // w <= 0: none
    bool glyph;
};
std::vector<Quad2D>& quads2d();
void clearQuads2d();

struct DebugLine {
    Vec3 a, b;
    Color c;
};
std::vector<DebugLine>& debugLines();

struct State {
    Renderer::Backend backend = Renderer::Backend::Null;
    int screenW = 1280, screenH = 720;
    float renderScale = 1.0f;  // 3D scene size against the screen
    RenderStats stats;
    std::string device = "null";
    unsigned passes = Renderer::PassAll;
    bool headless = false;
};
State& state();

/// GL object release hooks (set by the GL backend; null otherwise).
extern void (*releaseMeshGpu)(MeshGpu&);
extern void (*releaseTextureGpu)(unsigned handle, unsigned context);

}  // namespace eng::render_detail
