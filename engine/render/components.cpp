// Camera, MeshRenderer, Light, LampFlare and SkyDome: stored fields and the
// registry of enabled ones that the render system walks.
#include <nlohmann/json.hpp>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/detail/render_internal.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/light.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/sky_dome.h"

namespace eng {
using render_detail::addUnique;
using render_detail::registry;
using render_detail::removeOne;

namespace render_detail {
// A function-local static is built on the first call, so it is ready however early a component
// registers. It holds plain pointers and owns none of the components.
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace render_detail

// ---- Camera ----
Camera* Camera::main() {
    // The first match wins, and the list is in enabling order. Disabling a camera takes it out and
    // enabling it again appends it, so a camera switched off and on falls behind other main
    // cameras.
    for (Camera* c : registry().cameras)
        if (c->isMain && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// The scale passed to trs() is fixed at one, so scaling the camera's object does not distort the
// view.
Mat4 Camera::viewMatrix() const {
    // World (left-handed, +z forward) to GL eye space (right-handed, -z forward).
    Mat4 v = glm::inverse(trs(transform().position(), transform().rotation(), Vec3(1.0f)));
    // Mirrors z after the inverse: a point 5 m ahead has z = +5 in camera space and -5 in eye
    // space.
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * v;
}

Mat4 Camera::projectionMatrix(float aspect) const {
    // Near is kept above zero and far at least 0.01 beyond it, because the projection divides by
    // their difference and needs a positive near plane. Near 0 with far 0 gives 0.001 and 0.011.
    float n = std::max(nearClip, 0.001f);
    float f = std::max(farClip, n + 0.01f);
    return glm::perspective(glm::radians(clamp(fieldOfView, 1.0f, 179.0f)), std::max(aspect, 0.01f),
                            n, f);
}

Vec3 Camera::worldToScreenPoint(const Vec3& p) const {
    Vec2 s = Renderer::screenSize();
    Vec4 eye = viewMatrix() * Vec4(p, 1.0f);
    Vec4 clip = projectionMatrix(s.x / std::max(s.y, 1.0f)) * eye;
    // Eye space looks down -z, so negating gives a positive depth for points in front.
    float depth = -eye.z;
    // For a perspective projection w equals the depth, so a point in the camera's own plane would
    // divide by almost zero. It gets pixel 0, 0 and its depth instead.
    if (std::abs(clip.w) < 1e-6f) return {0, 0, depth};
    Vec3 ndc = Vec3(clip) / clip.w;
    // Maps -1..1 to pixels: on a 1280 wide screen, ndc.x = 0 lands on 640 and 0.5 on 960. Points
    // behind the camera also get x and y, mirrored by the negative w, so callers must check the
    // sign of z.
    return {(ndc.x * 0.5f + 0.5f) * s.x, (ndc.y * 0.5f + 0.5f) * s.y, depth};
}

Ray Camera::screenPointToRay(const Vec2& px) const {
    Vec2 s = Renderer::screenSize();
    // Must use the same aspect and matrices as worldToScreenPoint(), since this undoes that
    // mapping.
    Mat4 inv = glm::inverse(projectionMatrix(s.x / std::max(s.y, 1.0f)) * viewMatrix());
    Vec2 ndc(px.x / std::max(s.x, 1.0f) * 2.0f - 1.0f, px.y / std::max(s.y, 1.0f) * 2.0f - 1.0f);
    // Unprojects the pixel at both depth ends, -1 for the near plane and 1 for the far plane. The
    // ray therefore starts on the near plane, not at the camera's position. The inverse yields
    // homogeneous points, hence the division by w below.
    Vec4 a = inv * Vec4(ndc, -1.0f, 1.0f), b = inv * Vec4(ndc, 1.0f, 1.0f);
    Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
    return {pa, normalizeSafe(pb - pa)};
}

void Camera::read(const Json& j) {
    json::read(j, "fieldOfView", fieldOfView);
    json::read(j, "near", nearClip);
    json::read(j, "far", farClip);
    json::read(j, "clearColor", clearColor);
    json::read(j, "main", isMain);
    json::read(j, "cacheStatic", cacheStatic);
}
void Camera::onEnable() { addUnique(registry().cameras, this); }
void Camera::onDisable() { removeOne(registry().cameras, this); }
// Removing an entry that is already gone does nothing, so running after onDisable() is harmless.
// The registry holds raw pointers, so none may stay behind once the component is destroyed.
void Camera::onDestroy() { removeOne(registry().cameras, this); }

// ---- MeshRenderer ----
MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o),
      mesh(o.mesh),
      material(o.material),
      castShadows(o.castShadows),
      receiveShadows(o.receiveShadows) {}

const std::string& MeshRenderer::materialName() const {
    // The method returns a reference, so the empty name needs storage that outlives the call.
    static const std::string none;
    return material ? material->name : none;
}

Bounds MeshRenderer::worldBounds() const {
    // Without a mesh the bounds shrink to a point at the object's position.
    if (!mesh) return {transform().position(), Vec3(0.0f)};
    const Bounds& b = mesh->bounds();
    Mat4 m = transform().localToWorldMatrix();
    Vec3 c = Vec3(m * Vec4(b.center, 1.0f));
    // The columns of this matrix are the box's local axes in world space, scale included. Summing
    // their absolute values times the half sizes gives the axis-aligned box around the turned one.
    // A box of size (2, 2, 4) turned 90 degrees about y has h = (1, 1, 2) and e = (2, 1, 1), so
    // the result has size (4, 2, 2).
    Mat3 a(m);
    Vec3 h = b.size * 0.5f;
    Vec3 e = glm::abs(a[0]) * h.x + glm::abs(a[1]) * h.y + glm::abs(a[2]) * h.z;
    return {c, e * 2.0f};
}

void MeshRenderer::read(const Json& j) {
    json::read(j, "castShadows", castShadows);
    json::read(j, "receiveShadows", receiveShadows);
    bool en = enabled();
    // Goes through setEnabled() just when the key was read, so JSON without it leaves the current
    // state alone.
    if (json::read(j, "enabled", en)) setEnabled(en);
    Material::readField(j, material);
    // A string is loaded as a mesh resource and an object is built by MeshBuilder. With no key, or
    // a value of another type, the present mesh stays.
    if (j.contains("mesh")) {
        const auto& m = j["mesh"];
        if (m.is_string()) {
            mesh = Resources::load<Mesh>(m.get<std::string>());
        } else if (m.is_object()) {
            mesh = MeshBuilder::fromJson(m);
        }
    }
}
void MeshRenderer::onEnable() { addUnique(registry().renderers, this); }
void MeshRenderer::onDisable() { removeOne(registry().renderers, this); }
void MeshRenderer::onDestroy() { removeOne(registry().renderers, this); }

// ---- Light ----
Light* Light::main() {
    // As with cameras, the earliest enabled light still in the registry wins; there is no flag to
    // prefer another.
    for (Light* l : registry().lights)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}
Vec3 Light::direction() const { return normalizeSafe(transform().forward()); }
int Light::shadowMapSize(ShadowResolution r) {
    switch (r) {
        case ShadowResolution::Low:
            return 512;
        case ShadowResolution::Medium:
            return 1024;
        case ShadowResolution::High:
            return 1536;
        case ShadowResolution::VeryHigh:
            return 2048;
    }
    // Reached just for a value outside the enumerators, such as one cast from an integer; it gets
    // the Medium size.
    return 1024;
}
void Light::read(const Json& j) {
    json::read(j, "color", color);
    json::read(j, "intensity", intensity);
    json::read(j, "shadowStrength", shadowStrength);
    json::read(j, "shadowBias", shadowBias);
    std::string s;
    // An unknown word logs a warning and keeps the current setting. The same holds for the
    // resolution below.
    if (json::read(j, "shadows", s)) {
        if (s == "none")
            shadows = ShadowType::None;
        else if (s == "hard")
            shadows = ShadowType::Hard;
        else if (s == "soft")
            shadows = ShadowType::Soft;
        else
            Log::warning("[render] unknown light shadow type '" + s + "'");
    }
    if (json::read(j, "shadowResolution", s)) {
        if (s == "low")
            shadowResolution = ShadowResolution::Low;
        else if (s == "medium")
            shadowResolution = ShadowResolution::Medium;
        else if (s == "high")
            shadowResolution = ShadowResolution::High;
        else if (s == "veryhigh")
            shadowResolution = ShadowResolution::VeryHigh;
        else
            Log::warning("[render] unknown shadow resolution '" + s + "'");
    }
}
void Light::onEnable() { addUnique(registry().lights, this); }
void Light::onDisable() { removeOne(registry().lights, this); }
void Light::onDestroy() { removeOne(registry().lights, this); }

// ---- LampFlare ----
void LampFlare::read(const Json& j) {
    json::read(j, "color", color);
    json::read(j, "brightness", brightness);
    json::read(j, "size", size);
}
void LampFlare::onEnable() { addUnique(registry().flares, this); }
void LampFlare::onDisable() { removeOne(registry().flares, this); }
void LampFlare::onDestroy() { removeOne(registry().flares, this); }

// ---- SkyDome ----
SkyDome* SkyDome::main() {
    // Also first come, first served: a second enabled sky is ignored until the first is disabled
    // or destroyed.
    for (SkyDome* s : registry().skies)
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}
void SkyDome::read(const Json& j) {
    json::read(j, "topColor", topColor);
    json::read(j, "horizonColor", horizonColor);
    json::read(j, "bottomColor", bottomColor);
}
void SkyDome::onEnable() { addUnique(registry().skies, this); }
void SkyDome::onDisable() { removeOne(registry().skies, this); }
void SkyDome::onDestroy() { removeOne(registry().skies, this); }

}  // namespace eng
