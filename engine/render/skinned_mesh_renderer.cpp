// SkinnedMeshRenderer: pose, palette and bounds, and its part of the frame's
// scene list (frustum-culled like mesh renderers).
#include "engine/render/skinned_mesh_renderer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/detail/backend.h"
#include "engine/render/detail/render_internal.h"

namespace eng {
namespace {
// Raw pointers that own nothing: onEnable() adds a renderer, and onDisable() and onDestroy() take
// it out so that none is left dangling.
std::vector<SkinnedMeshRenderer*>& enabledList() {
    static std::vector<SkinnedMeshRenderer*> v;
    return v;
}
}  // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer() { setModel(nullptr); }

SkinnedMeshRenderer::SkinnedMeshRenderer(const SkinnedMeshRenderer& o)
    : Component(o),
      material(o.material),
      castShadows(o.castShadows),
      receiveShadows(o.receiveShadows) {
    // setModel() puts the pose back to rest, so the copied pose must come after it, and the
    // palette is then worked out again from that pose.
    setModel(o.mModel);
    mPose = o.mPose;
    updatePalette();
}

void SkinnedMeshRenderer::setModel(std::shared_ptr<SkinnedModel> m) {
    mModel = m ? std::move(m) : std::make_shared<SkinnedModel>();
    const size_t n = mModel->skeleton.size();
    // Sized before resetPose(), because computePalette() writes one matrix per joint through bare
    // pointers and grows nothing.
    mJointModel.assign(n, Mat4(1.0f));
    mPalette.assign(n, Mat4(1.0f));
    resetPose();
}

void SkinnedMeshRenderer::resetPose() {
    mModel->restPose(mPose);
    updatePalette();
}

void SkinnedMeshRenderer::updatePalette() {
    const SkinnedModel& m = *mModel;
    if (mPose.size() != m.skeleton.size())
        return;  // a pose for another model: keep the last palette
    m.computePalette(mPose.data(), mJointModel.data(), mPalette.data());
    if (m.skeleton.empty()) {
        mLocalBounds = m.mesh->bounds();
        return;
    }
    // Joints and how far the skin reaches around them: cheap and never too small.
    Vec3 lo(mJointModel[0][3]), hi(lo);
    for (const Mat4& j : mJointModel) {
        lo = glm::min(lo, Vec3(j[3]));
        hi = glm::max(hi, Vec3(j[3]));
    }
    // The reach is added on all sides: joints from y 0 to 1.5 with a boneRadius of 0.25 give a box
    // from y -0.25 to 1.75.
    const Vec3 r(m.boneRadius);
    mLocalBounds = Bounds::fromMinMax(lo - r, hi + r);
}

// Gets an axis-aligned world box without visiting eight corners: the absolute matrix columns,
// weighted by the local half-extents, add up to the world half-extents. Half-extents of 1 turned
// 45 degrees about y give 0.71 + 0.71, about 1.41, along x and z.
Bounds SkinnedMeshRenderer::worldBounds() const {
    const Mat4 w = transform().localToWorldMatrix();
    const Vec3 c = Vec3(w * Vec4(mLocalBounds.center, 1.0f));
    const Mat3 a(w);
    const Vec3 h = mLocalBounds.size * 0.5f;
    const Vec3 e = glm::abs(a[0]) * h.x + glm::abs(a[1]) * h.y + glm::abs(a[2]) * h.z;
    return {c, e * 2.0f};
}

const std::vector<SkinnedMeshRenderer*>& SkinnedMeshRenderer::all() { return enabledList(); }

void SkinnedMeshRenderer::read(const Json& j) {
    json::read(j, "castShadows", castShadows);
    json::read(j, "receiveShadows", receiveShadows);
    bool en = enabled();
    if (json::read(j, "enabled", en)) setEnabled(en);
    Material::readField(j, material);
    std::string path;
    // A missing model was already reported by Resources: an empty one draws nothing.
    if (json::read(j, "model", path)) setModel(Resources::load<SkinnedModel>(path));
}

void SkinnedMeshRenderer::onEnable() { render_detail::addUnique(enabledList(), this); }
void SkinnedMeshRenderer::onDisable() { render_detail::removeOne(enabledList(), this); }
void SkinnedMeshRenderer::onDestroy() { render_detail::removeOne(enabledList(), this); }

namespace render_detail {

void gatherSkinned(SceneList& out) {
    out.skinned.clear();
    out.skinnedCasters.clear();
    if (!out.view.hasCamera) return;
    // GLM stores columns, so the transpose makes t[i] row i of viewProj. Clip space keeps -w <= x
    // <= w, so row 3 plus or minus row 0 gives the left and right planes, and rows 1 and 2 give
    // the others; a point inside yields zero or more on all six.
    const Mat4 t = glm::transpose(out.view.viewProj);
    const Vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                          t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    RenderStats& st = state().stats;
    for (SkinnedMeshRenderer* r : enabledList()) {
        if (r->model()->empty() || !r->isActiveAndEnabled()) continue;
        const Material* mat = r->material ? r->material.get() : Material::defaultLit().get();
        const Bounds b = r->worldBounds();
        SkinnedDrawItem item{r, mat, r->transform().localToWorldMatrix()};
        // Listed before the culling test, because a figure outside the view can still throw a
        // shadow into it.
        if (r->castShadows) out.skinnedCasters.push_back(item);
        const Vec3 h = b.size * 0.5f;
        bool visible = true;
        for (const Vec4& p : rows) {
            const Vec3 n(p);
            const float rad = std::abs(n.x) * h.x + std::abs(n.y) * h.y + std::abs(n.z) * h.z;
            // Outside only when the whole box is behind one plane. The planes aren't normalized,
            // but both sides scale alike with n, so the comparison holds.
            if (glm::dot(n, b.center) + p.w < -rad) {
                visible = false;
                break;
            }
        }
        if (!visible) {
            ++st.culledRenderers;
            continue;
        }
        ++st.visibleRenderers;
        out.skinned.push_back(item);
    }
}

}  // namespace render_detail
}  // namespace eng
