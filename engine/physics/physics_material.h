#pragma once
// Surface properties shared by colliders: loaded from assets/Physics/NAME.json
// ({"type": "physicsMaterial", "name": .., "friction": .., "bounciness": ..})
// as the resource "Physics/NAME". Two touching colliders use the average of
// their frictions and of their bouncinesses.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/resources.h"

namespace eng {

class PhysicsMaterial : public Resource {
  public:
    PhysicsMaterial() = default;
    PhysicsMaterial(std::string n, float friction, float bounciness);

    /// Friction coefficient, >= 0 (0.6 when absent).
    float friction = 0.6f;
    /// Restitution 0..1 (0 when absent).
    float bounciness = 0.0f;

    /// Builds a material from its JSON document; bad values are clamped with a log line.
    static std::shared_ptr<PhysicsMaterial> fromJson(const nlohmann::json& doc);
};

}  // namespace eng
