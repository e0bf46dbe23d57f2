/*
 * Adds the game core's two component classes to the engine's registry, each under its own class
 * name.
 */
#include "game/core/core_components.h"

#include "engine/core/component_registry.h"
#include "game/common/curve_source.h"
#include "game/core/game_manager.h"

namespace game {

void registerCoreComponents() {
    eng::ComponentRegistry::add<GameManager>("GameManager");
    eng::ComponentRegistry::add<CurveSource>("CurveSource");
}

}  // namespace game
