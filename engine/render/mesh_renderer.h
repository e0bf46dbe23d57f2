#pragma once
// Draws a mesh with a material at its object's placement.
// JSON: { "type": "MeshRenderer", "enabled": true, "castShadows": true,
//         "receiveShadows": true, "material": "Materials/road" | { material fields },
//         "mesh": "Meshes/NAME" | { "parts": [...] } }   (see mesh_builder.h)
#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

class MeshRenderer : public Component {
  public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& o);

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;  ///< null: the default lit material
    bool castShadows = true;
    bool receiveShadows = true;

    /// The material's name, or "" (game code compares shared material names).
    const std::string& materialName() const;
    /// World-space bounds of the mesh at the object's placement.
    Bounds worldBounds() const;

    void read(const Json& j) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace eng
