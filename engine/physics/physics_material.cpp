/*
 * Builds a surface material from JSON, replacing unusable numbers so that the result has a finite
 * friction of at least 0 and a bounciness within 0..1.
 */
#include "engine/physics/physics_material.h"

#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/log.h"

namespace eng {

PhysicsMaterial::PhysicsMaterial(std::string n, float f, float b) : friction(f), bounciness(b) {
    name = std::move(n);
}

std::shared_ptr<PhysicsMaterial> PhysicsMaterial::fromJson(const nlohmann::json& doc) {
    auto m = std::make_shared<PhysicsMaterial>();
    if (!doc.is_object()) {
        Log::warning("[physics] physics material is not an object; using defaults");
        return m;
    }
    std::string n;
    if (json::read(doc, "name", n)) m->name = n;
    float f = m->friction, b = m->bounciness;
    json::read(doc, "friction", f);
    json::read(doc, "bounciness", b);
    // Friction has no upper limit, and a negative value becomes the default 0.6, not 0.
    if (!std::isfinite(f) || f < 0.0f) {
        Log::warning("[physics] physics material \"" + m->name + "\": bad friction, using 0.6");
        f = 0.6f;
    }
    if (!std::isfinite(b) || b < 0.0f || b > 1.0f) {
        Log::warning("[physics] physics material \"" + m->name + "\": bounciness clamped to 0..1");
        // 1.7 becomes 1 and -0.2 becomes 0. Infinity becomes 0 too, where clamping alone would
        // give 1.
        b = std::isfinite(b) ? std::fmin(std::fmax(b, 0.0f), 1.0f) : 0.0f;
    }
    m->friction = f;
    m->bounciness = b;
    return m;
}

}  // namespace eng
