/*
 * Groups the enabled, non-dynamic mesh renderers below a root by material and shadow flags, then
 * copies each group of two or more into one mesh on a shared child object. Vertices are moved into
 * the root's space, and the child keeps an identity local transform so that they land where they
 * were. The source renderers are switched off as they are copied, so nothing is drawn twice.
 */
#include "engine/render/static_batch.h"

#include <map>
#include <tuple>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"

namespace eng {

int StaticBatch::combine(SceneObject& root) {
    std::vector<MeshRenderer*> all;
    root.getComponentsInChildren<MeshRenderer>(all, false);
    using Key = std::tuple<const Material*, bool, bool>;
    std::map<Key, std::vector<MeshRenderer*>> groups;
    for (MeshRenderer* r : all)
        if (r->isActiveAndEnabled() && r->mesh && !r->mesh->dynamic() &&
            r->mesh->triangleCount() > 0)
            groups[{r->material.get(), r->castShadows, r->receiveShadows}].push_back(r);
    const Mat4 toRoot = root.transform().worldToLocalMatrix();
    SceneObject* holder = nullptr;
    int made = 0;
    for (auto& [key, list] : groups) {
        // A lone renderer would gain nothing from merging and stays enabled.
        if (list.size() < 2) continue;
        if (!holder) holder = SceneObject::create("Combined", &root);
        holder->transform().setLocalPosition(Vec3(0.0f));
        holder->transform().setLocalRotation(identityQuat());
        holder->transform().setLocalScale(Vec3(1.0f));
        auto mesh = std::make_shared<Mesh>();
        for (MeshRenderer* r : list) {
            mesh->append(*r->mesh, toRoot * r->transform().localToWorldMatrix());
            r->setEnabled(false);
        }
        auto* mr = holder->addComponent<MeshRenderer>();
        mr->mesh = std::move(mesh);
        mr->material = list.front()->material;
        mr->castShadows = std::get<1>(key);
        mr->receiveShadows = std::get<2>(key);
        ++made;
    }
    return made;
}

}  // namespace eng
