#pragma once
// Models: stored object trees (JSON) with components and their field values.
//
// Object format:
//   { "name": "Car", "active": true, "layer": "carz", "position": [x,y,z],
//     "rotation": [pitch,yaw,roll], "scale": [x,y,z],
//     "components": [ { "type": "MeshRenderer", ...fields } ],
//     "children": [ ...objects ],
//     "model": "Entity/Wheel" }   // optional: build this model here, then apply the rest
// A model file is { "type": "model", "root": object }.
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace eng {

class SceneObject;

class Model : public Resource {
  public:
    explicit Model(nlohmann::json root) : mRoot(std::move(root)) {}
    const nlohmann::json& root() const { return mRoot; }

  private:
    nlohmann::json mRoot;
};

/// Registers the "model" JSON loader (called by the engine at start).
void registerModelLoader();

/// Builds a fresh object tree from the model (awake/onEnable run once it is whole).
SceneObject* instantiate(const Model& model, SceneObject* parent = nullptr);
SceneObject* instantiate(const Model& model, const Vec3& position, const Quat& rotation);
/// Deep copy of a live object tree (components copied through the registry).
SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr);

/// Builds one object tree from its JSON description without waking it.
/// Nested "model" references deeper than 8 levels are refused.
SceneObject* buildObject(const nlohmann::json& desc, SceneObject* parent, int depth = 0);

}  // namespace eng
