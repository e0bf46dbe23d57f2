// The render system: gathers the scene once per frame (culling, sorting) and
// hands it to the GL or the null backend; also the module entry points.
#include "engine/render/renderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera.h"
#include "engine/render/detail/backend.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_module.h"
#include "engine/render/render_settings.h"
#include "engine/render/scaled_target.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/sky_dome.h"
#include "engine/render/texture.h"

namespace eng {
namespace render_detail {

void (*releaseMeshGpu)(MeshGpu&) = nullptr;
void (*releaseTextureGpu)(unsigned, unsigned) = nullptr;

State& state() {
    static State s;
    return s;
}

namespace {
struct Plane {
    Vec3 n;
    float d;
};
// Frustum planes from a GL view-projection matrix (Gribb-Hartmann), normals inward.
void frustumPlanes(const Mat4& m, Plane out[6]) {
    Mat4 t = glm::transpose(m);
    Vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (int i = 0; i < 6; ++i) {
        float len = glm::length(Vec3(rows[i]));
        out[i] = {Vec3(rows[i]) / len, rows[i].w / len};
    }
}
// Renderers whose bounding sphere is smaller on screen than this radius in
// pixels are skipped, and so are their shadows: a wheel 200 m away costs a
// software rasteriser its whole vertex and set-up work for less than a pixel.
constexpr float kMinPixelRadius = 1.0f;

bool tooSmall(const Bounds& b, const Vec3& eye, float pixelsPerUnit) {
    const float r = glm::length(b.size) * 0.5f;
    const float d = glm::length(b.center - eye);
    return d > r && r * pixelsPerUnit < kMinPixelRadius * d;
}
bool boxVisible(const Plane p[6], const Bounds& b) {
    Vec3 h = b.size * 0.5f;
    for (int i = 0; i < 6; ++i) {
        float r = std::abs(p[i].n.x) * h.x + std::abs(p[i].n.y) * h.y + std::abs(p[i].n.z) * h.z;
        if (glm::dot(p[i].n, b.center) + p[i].d < -r) return false;
    }
    return true;
}
}  // namespace

void gatherScene(SceneList& out, int w, int h) {
    out.opaque.clear();
    out.blended.clear();
    out.casters.clear();
    out.light = Light::main();
    out.skinned.clear();
    out.skinnedCasters.clear();
    FrameView& v = out.view;
    v.width = std::max(w, 1);
    v.height = std::max(h, 1);
    Camera* cam = Camera::main();
    v.hasCamera = cam != nullptr;
    if (!cam) return;
    const Transform& ct = cam->transform();
    v.aspect = float(v.width) / float(v.height);
    v.view = cam->viewMatrix();
    v.proj = cam->projectionMatrix(v.aspect);
    v.viewProj = v.proj * v.view;
    v.pos = ct.position();
    v.right = ct.right();
    v.up = ct.up();
    v.forward = ct.forward();
    v.nearClip = cam->nearClip;
    v.farClip = cam->farClip;
    v.fovY = cam->fieldOfView;
    v.clear = cam->clearColor;
    v.cacheStatic = cam->cacheStatic;

    Plane planes[6];
    frustumPlanes(v.viewProj, planes);
    // Pixels across one unit at one unit's distance, at the scene's height.
    const float pixelsPerUnit =
        0.5f * float(v.height) / std::tan(glm::radians(std::clamp(v.fovY, 1.0f, 179.0f)) * 0.5f);
    RenderStats& st = state().stats;
    for (MeshRenderer* r : registry().renderers) {
        if (!r->mesh || r->mesh->triangleCount() == 0 || !r->isActiveAndEnabled()) continue;
        const Material* mat = r->material ? r->material.get() : Material::defaultLit().get();
        Mat4 model = r->transform().localToWorldMatrix();
        Bounds wb = r->worldBounds();
        const bool blended = mat->blended();
        // Opaque: distance to the nearest point of the bounds, so a long road
        // block under the camera counts as near; blended: to the centre.
        const float dist =
            blended
                ? glm::length(wb.center - v.pos)
                : glm::length(glm::max(glm::abs(v.pos - wb.center) - wb.size * 0.5f, Vec3(0.0f)));
        DrawItem item{r, r->mesh.get(), mat, model, dist};
        if (tooSmall(wb, v.pos, pixelsPerUnit)) {
            ++st.culledRenderers;
            continue;
        }
        if (r->castShadows && !blended) out.casters.push_back(item);
        if (!boxVisible(planes, wb)) {
            ++st.culledRenderers;
            continue;
        }
        ++st.visibleRenderers;
        (blended ? out.blended : out.opaque).push_back(item);
    }
    // Front to back: near surfaces fill the depth buffer first and hidden
    // pixels behind them are never shaded (a software rasteriser pays for
    // every shaded pixel far more than for a change of material).
    std::sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.material != b.material) return a.material < b.material;
        return a.renderer < b.renderer;
    });
    std::sort(out.blended.begin(), out.blended.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.renderer < b.renderer;
    });
    gatherSkinned(out);
}

}  // namespace render_detail

namespace {
using namespace render_detail;

class NullBackend : public Backend {
  public:
    void renderScene(const SceneList& s) override {
        RenderStats& st = state().stats;
        for (auto* list : {&s.opaque, &s.blended})
            for (const DrawItem& d : *list) {
                ++st.drawCalls;
                st.triangles += static_cast<int>(d.mesh->triangleCount());
            }
        // Skinned figures are counted, never skinned: nothing here needs their vertices.
        for (const SkinnedDrawItem& d : s.skinned) {
            ++st.drawCalls;
            st.triangles += static_cast<int>(d.renderer->model()->mesh->triangleCount());
        }
        for (ParticleEmitter* e : registry().emitters)
            if (e->isActiveAndEnabled()) st.particles += e->particleCount();
        for (LampFlare* f : registry().flares)
            if (f->isActiveAndEnabled() && f->brightness > 0.0f) ++st.flares;
    }
    void renderOverlay() override { state().stats.quads2d = static_cast<int>(quads2d().size()); }
    bool readPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
};

class RenderSystem : public EngineSystem {
  public:
    std::unique_ptr<Backend> backend;
    SceneList scene;
    bool gathered = false;
    int loadedListener = 0;

    void pollInput() override { clearQuads2d(); }
    void render() override {
        state().stats = {};
        if (state().headless) return;
        // Below a render scale of 1 the backend draws the scene into a smaller target.
        gatherScene(scene, scaledSize(state().screenW, state().renderScale),
                    scaledSize(state().screenH, state().renderScale));
        gathered = true;
    }
    void present() override {
        // The scene is drawn once the overlay is queued: a frame whose UI barely
        // changed can then take most of its pixels from the last frame.
        if (gathered) backend->renderScene(scene);
        gathered = false;
        backend->renderOverlay();
        debugLines().clear();
    }
};

RenderSystem* gSystem = nullptr;
bool gRegistered = false;
}  // namespace

Renderer::Backend Renderer::backend() { return state().backend; }
void Renderer::setScreenSize(int w, int h) {
    state().screenW = std::max(w, 1);
    state().screenH = std::max(h, 1);
}
Vec2 Renderer::screenSize() { return {float(state().screenW), float(state().screenH)}; }
void Renderer::setRenderScale(float scale) { state().renderScale = std::clamp(scale, 0.5f, 1.0f); }
float Renderer::renderScale() { return state().renderScale; }
Vec2 Renderer::sceneSize() {
    using render_detail::scaledSize;
    return {float(scaledSize(state().screenW, state().renderScale)),
            float(scaledSize(state().screenH, state().renderScale))};
}
const RenderStats& Renderer::stats() { return state().stats; }
std::string Renderer::deviceName() { return state().device; }

bool Renderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!gSystem) return false;
    return gSystem->backend->readPixels(rgba, w, h);
}

bool Renderer::saveScreenshot(const std::string& file) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!readPixels(px, w, h)) {
        Log::warning("[render] no frame to save as '" + file + "' (null renderer)");
        return false;
    }
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    stbi_flip_vertically_on_write(1);
    bool ok = stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4) != 0;
    stbi_flip_vertically_on_write(0);
    if (!ok)
        Log::warning("[render] cannot write screenshot '" + file + "'");
    else
        Log::info("[render] screenshot saved to " + file);
    return ok;
}

void Renderer::setPasses(unsigned mask) { state().passes = mask & PassAll; }
unsigned Renderer::passes() { return state().passes; }
void Renderer::setHeadless(bool on) { state().headless = on; }
bool Renderer::headless() { return state().headless; }

void Renderer::finish() {
    if (gSystem) gSystem->backend->finish();
}

namespace render {

void registerComponents() {
    if (gRegistered) return;
    gRegistered = true;
    ComponentRegistry::add<Camera>("Camera");
    ComponentRegistry::add<MeshRenderer>("MeshRenderer");
    ComponentRegistry::add<Light>("Light");
    ComponentRegistry::add<ParticleEmitter>("ParticleEmitter");
    ComponentRegistry::add<LampFlare>("LampFlare");
    ComponentRegistry::add<SkyDome>("SkyDome");
    ComponentRegistry::add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    ComponentRegistry::add<AnimationPlayer>("AnimationPlayer");
    registerGltfLoader();
    registerTextureLoader();
    registerMaterialLoader();
    registerMeshLoader();
    // A checker made in code, for test scenes and placeholders.
    Resources::registerGenerator("Textures/checker", []() -> std::shared_ptr<Resource> {
        const int n = 64;
        std::vector<uint8_t> px(n * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                bool on = ((x / 8) + (y / 8)) % 2 == 0;
                uint8_t* p = &px[(y * n + x) * 4];
                p[0] = on ? 235 : 40;
                p[1] = on ? 200 : 40;
                p[2] = on ? 40 : 48;
                p[3] = 255;
            }
        return Texture::fromPixels(n, n, px.data(), Texture::Format::RGBA8, false, true);
    });
}

bool install(bool gl, int screenW, int screenH) {
    registerComponents();
    if (gSystem) shutdown();
    gSystem = new RenderSystem();
    Renderer::setScreenSize(screenW, screenH);
    bool ok = true;
    if (gl) {
        gSystem->backend = makeGlBackend();
        if (!gSystem->backend) {
            Log::warning("[render] OpenGL 3.3 is not available; drawing nothing");
            ok = false;
        }
    }
    if (!gSystem->backend) {
        gSystem->backend = std::make_unique<NullBackend>();
        state().backend = Renderer::Backend::Null;
        state().device = "null";
    } else {
        state().backend = Renderer::Backend::GL;
    }
    RenderSettings::readFrom(SceneManager::settings());
    gSystem->loadedListener = SceneManager::addLoadedListener(
        [](const std::string&) { RenderSettings::readFrom(SceneManager::settings()); });
    Engine::addSystem(gSystem, 100);
    return ok;
}

void shutdown() {
    if (!gSystem) return;
    Engine::removeSystem(gSystem);
    SceneManager::removeLoadedListener(gSystem->loadedListener);
    delete gSystem;  // the GL backend frees its objects here
    gSystem = nullptr;
    state().backend = Renderer::Backend::Null;
    clearQuads2d();
    debugLines().clear();
}

}  // namespace render
}  // namespace eng
