/*
 * Builds live object trees from JSON or from other live trees. The registered loader wraps a
 * document's root in a Model, buildObject turns that JSON into objects recursively, and cloneTree
 * does the same from an existing tree. Neither wakes what it builds: the instantiate overloads
 * call wakeTree once at the end, when the tree is complete and placed. Components are created and
 * copied through ComponentRegistry.
 */
#include "engine/core/model.h"

#include <unordered_set>

#include "engine/core/component_registry.h"
#include "engine/core/json_util.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace eng {

void registerModelLoader() {
    Resources::registerJsonLoader("model",
                                  [](const nlohmann::json& doc) -> std::shared_ptr<Resource> {
                                      auto it = doc.find("root");
                                      if (it == doc.end() || !it->is_object()) return nullptr;
                                      return std::make_shared<Model>(*it);
                                  });
}

// Each field is applied only when it can be read, so an object built from a nested model keeps the
// placement parts that the outer description leaves out.
static void applyPlacement(SceneObject* o, const nlohmann::json& d) {
    Vec3 v;
    if (json::read(d, "position", v)) o->transform().setLocalPosition(v);
    Quat q;
    if (json::readEuler(d, "rotation", q)) o->transform().setLocalRotation(q);
    if (json::read(d, "scale", v)) o->transform().setLocalScale(v);
}

SceneObject* buildObject(const nlohmann::json& d, SceneObject* parent, int depth) {
    if (!d.is_object()) {
        Log::warning("[core] object description is not an object, skipped");
        return nullptr;
    }
    // depth grows with each child level as well as each model reference, so 0 to 8 are built and 9
    // is refused. This also ends the recursion of a model that refers to itself.
    if (depth > 8) {
        Log::warning("[core] models nested too deep, skipped");
        return nullptr;
    }
    SceneObject* o = nullptr;
    std::string modelPath;
    if (json::read(d, "model", modelPath)) {
        auto m = Resources::load<Model>(modelPath);
        if (m) o = buildObject(m->root(), parent, depth + 1);
    }
    if (auto it = d.find("name"); it != d.end() && !it->is_string())
        Log::warning("[core] object name " + it->dump() + " is not a text, ignored");
    // A model that could not be loaded or built leaves o null, and a plain object takes its place.
    // Otherwise the description's name replaces the model's, if it is a text.
    if (!o)
        o = SceneObject::create(json::text(d, "name", "Object"), parent);
    else if (d.contains("name") && d["name"].is_string())
        o->setName(d["name"].get<std::string>());

    applyPlacement(o, d);
    if (auto it = d.find("layer"); it != d.end()) {
        int layer;
        // The integer test is needed because json::read alone would accept 2.7 and cut it to 2.
        if (it->is_number_integer() && json::read(d, "layer", layer))
            o->setLayer(layer);
        else if (it->is_string()) {
            int l = Layers::nameToLayer(it->get<std::string>());
            // An unknown name claims a free layer. If none is left, the object keeps the layer it
            // has.
            if (l < 0) l = Layers::add(it->get<std::string>());
            if (l >= 0) o->setLayer(l);
        }
    }
    if (auto it = d.find("components"); it != d.end() && it->is_array()) {
        for (auto& cd : *it) {
            if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) {
                Log::warning("[core] component without a type on \"" + o->name() + "\", skipped");
                continue;
            }
            auto c = ComponentRegistry::create(cd["type"].get<std::string>(), cd);
            if (!c) continue;
            bool enabled = true;
            json::read(cd, "enabled", enabled);
            c->setEnabled(enabled);
            o->attach(std::move(c), false);
        }
    }
    if (auto it = d.find("children"); it != d.end() && it->is_array())
        for (auto& cd : *it) buildObject(cd, o, depth + 1);
    bool active = true;
    // Without a readable "active", an object from a nested model keeps the state that model gave
    // it.
    if (json::read(d, "active", active)) o->setActive(active);
    return o;
}

SceneObject* instantiate(const Model& model, SceneObject* parent) {
    SceneObject* o = buildObject(model.root(), parent);
    if (o) o->wakeTree();
    return o;
}

SceneObject* instantiate(const Model& model, const Vec3& position, const Quat& rotation) {
    SceneObject* o = buildObject(model.root(), nullptr);
    if (!o) return nullptr;
    // This replaces the root placement stored in the model but keeps its scale. It comes before
    // wakeTree so that waking code sees the final place.
    o->transform().setLocalPosition(position);
    o->transform().setLocalRotation(rotation);
    o->wakeTree();
    return o;
}

static void collectTree(const Transform& t, std::unordered_set<const Transform*>& out) {
    out.insert(&t);
    for (Transform* ch : t.children()) collectTree(*ch, out);
}

// `original` holds the source tree as it was before copying began, so a copy
// placed inside its own original is not copied again.
static SceneObject* cloneTree(const SceneObject& src, SceneObject* parent,
                              const std::unordered_set<const Transform*>& original) {
    SceneObject* o = SceneObject::create(src.name(), parent);
    o->transform().setLocalPosition(src.transform().localPosition());
    o->transform().setLocalRotation(src.transform().localRotation());
    o->transform().setLocalScale(src.transform().localScale());
    o->setLayer(src.layer());
    for (auto& c : src.components()) {
        if (c->destroyed()) continue;
        auto copy = ComponentRegistry::clone(*c);
        if (!copy) {
            Log::warning("[core] component of unregistered type not copied on \"" + src.name() +
                         "\"");
            continue;
        }
        o->attach(std::move(copy), false);
    }
    // When the parent is src itself, the new copy is already in this list. The test against
    // `original` skips it; otherwise each copy would be copied into itself without end.
    std::vector<Transform*> kids = src.transform().children();
    for (Transform* ch : kids)
        if (original.count(ch)) cloneTree(ch->sceneObject(), o, original);
    o->setActive(src.activeSelf());
    return o;
}

SceneObject* instantiate(const SceneObject& original, SceneObject* parent) {
    std::unordered_set<const Transform*> tree;
    collectTree(original.transform(), tree);
    SceneObject* o = cloneTree(original, parent, tree);
    // Only local values were copied so far, and under a given parent they count relative to it.
    // Scale stays the local one in both cases.
    if (!parent) {
        // A copy of a placed object lands where the original is.
        o->transform().setPosition(original.transform().position());
        o->transform().setRotation(original.transform().rotation());
    }
    o->wakeTree();
    return o;
}

}  // namespace eng
