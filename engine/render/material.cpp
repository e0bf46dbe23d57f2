/*
 * Builds materials from code or from JSON, and resolves a renderer's "material" field. readField
 * passes names to Resources and inline objects to fromJson, which starts from a default material
 * and overrides what the description gives. The registered loader sends resource documents through
 * the same fromJson, so both routes share one set of defaults.
 */
#include "engine/render/material.h"

#include <nlohmann/json.hpp>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"

namespace eng {

std::shared_ptr<Material> Material::make(Shader s, const Color& c, std::shared_ptr<Texture> tex,
                                         std::string name) {
    auto m = std::make_shared<Material>();
    m->shader = s;
    m->color = c;
    m->texture = std::move(tex);
    m->name = std::move(name);
    return m;
}

// Matching is exact and case-sensitive. An unknown name leaves out untouched, so fromJson keeps
// the Lit default it started with.
bool Material::parseShader(const std::string& s, Shader& out) {
    if (s == "lit")
        out = Shader::Lit;
    else if (s == "unlit")
        out = Shader::Unlit;
    else if (s == "transparent")
        out = Shader::Transparent;
    else if (s == "additive")
        out = Shader::Additive;
    else
        return false;
    return true;
}

void Material::readField(const nlohmann::json& j, std::shared_ptr<Material>& out) {
    if (!j.is_object() || !j.contains("material")) return;
    const auto& m = j["material"];
    if (m.is_string()) {
        // A failed lookup replaces whatever out held with null, while a field that is neither a
        // string nor an object leaves it alone.
        out = Resources::load<Material>(m.get<std::string>());
        if (!out)
            Log::warning("[render] material '" + m.get<std::string>() +
                         "' not found; using default");
    } else if (m.is_object()) {
        out = Material::fromJson(m);
    }
}

std::shared_ptr<Material> Material::fromJson(const nlohmann::json& j) {
    auto m = std::make_shared<Material>();
    if (!j.is_object()) return m;
    std::string s;
    if (json::read(j, "shader", s) && !parseShader(s, m->shader))
        Log::warning("[render] unknown material shader '" + s + "', using lit");
    json::read(j, "color", m->color);
    json::read(j, "doubleSided", m->doubleSided);
    json::read(j, "name", m->name);
    std::string tex;
    if (json::read(j, "texture", tex) && !tex.empty()) m->texture = Resources::load<Texture>(tex);
    return m;
}

std::shared_ptr<Material> Material::defaultLit() {
    // Built on the first call and shared afterwards, so changing a field of it shows in everything
    // that holds it.
    static std::shared_ptr<Material> m = make(Shader::Lit, Color::white(), nullptr, "Default");
    return m;
}

void registerMaterialLoader() {
    Resources::registerJsonLoader("material",
                                  [](const nlohmann::json& doc) -> std::shared_ptr<Resource> {
                                      return Material::fromJson(doc);
                                  });
}

}  // namespace eng
