#include "game/ui/showroom_car.h"

#include "engine/core/json_util.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "game/common/asset_manager.h"

namespace game {

namespace {

// The model's object tree with only what draws it: mesh renderers and lamp
// flares stay, everything that would simulate, collide or sound is dropped.
nlohmann::json displayOnly(const nlohmann::json& desc, int depth) {
    nlohmann::json out = nlohmann::json::object();
    if (!desc.is_object() || depth > 8) return out;
    if (auto m = desc.find("model"); m != desc.end() && m->is_string()) {
        if (auto model = eng::Resources::load<eng::Model>(m->get<std::string>()))
            out = displayOnly(model->root(), depth + 1);
    }
    for (const char* key : {"name", "position", "rotation", "scale", "active"})
        if (auto it = desc.find(key); it != desc.end()) out[key] = *it;
    if (auto comps = desc.find("components"); comps != desc.end() && comps->is_array()) {
        nlohmann::json kept = out.value("components", nlohmann::json::array());
        for (const auto& c : *comps) {
            std::string type = eng::json::text(c, "type", "");
            if (type == "MeshRenderer" || type == "LampFlare") kept.push_back(c);
        }
        out["components"] = kept;
    }
    if (auto kids = desc.find("children"); kids != desc.end() && kids->is_array()) {
        nlohmann::json list = out.value("children", nlohmann::json::array());
        for (const auto& k : *kids) list.push_back(displayOnly(k, depth + 1));
        out["children"] = list;
    }
    return out;
}

}  // namespace

void ShowroomCar::read(const eng::Json& fields) { eng::json::read(fields, "index", index); }

void ShowroomCar::start() {
    AssetManager& assets = AssetManager::GetInstance();
    if (index < 0 || index >= assets.getTotalUserCars()) return;
    std::string path = "Entity/" + assets.getUserCar(index);
    // Not every car has its model yet: look before loading, so a missing one is no error.
    if (!eng::Resources::findFile(path, {".json"})) return;
    auto model = eng::Resources::load<eng::Model>(path);
    if (!model) return;
    mDisplay = eng::buildObject(displayOnly(model->root(), 0), &sceneObject());
    if (!mDisplay) return;
    mDisplay->setName("Display");
    mDisplay->wakeTree();
    if (eng::SceneObject* cover = sceneObject().findChild("Cover")) cover->setActive(false);
}

}  // namespace game
