#pragma once
// How a mesh's surface is shaded. Vertex colours multiply the material colour
// (and the texture). From code (Material::make) or as a resource
// "Materials/NAME" (assets/Materials/NAME.json):
//   { "type": "material", "shader": "lit"|"unlit"|"transparent"|"additive",
//     "color": [r,g,b,a], "texture": "Textures/road", "doubleSided": false }
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace eng {

class Texture;

class Material : public Resource {
  public:
    enum class Shader {
        Lit,          ///< directional light, ambient, shadows, fog
        Unlit,        ///< colour only (fog still applies)
        Transparent,  ///< lit, blended by colour alpha times vertex-colour alpha; no depth writes
        Additive,     ///< unlit, added to what is behind; no depth writes
    };

    static std::shared_ptr<Material> make(Shader s, const Color& c = Color::white(),
                                          std::shared_ptr<Texture> tex = nullptr,
                                          std::string name = "");
    /// Material from a JSON description (bad fields keep their defaults).
    static std::shared_ptr<Material> fromJson(const nlohmann::json& j);
    /// Reads a renderer's "material" field, a resource name or an inline description,
    /// into `out`; a missing field leaves `out` as it is, an unknown name logs and gives null.
    static void readField(const nlohmann::json& j, std::shared_ptr<Material>& out);
    /// Shared default lit white material.
    static std::shared_ptr<Material> defaultLit();

    Shader shader = Shader::Lit;
    Color color = Color::white();
    std::shared_ptr<Texture> texture;
    bool doubleSided = false;

    bool blended() const { return shader == Shader::Transparent || shader == Shader::Additive; }
    static bool parseShader(const std::string& s, Shader& out);
};

/// Registers the "material" JSON loader.
void registerMaterialLoader();

}  // namespace eng
