/*
 * Binds two component names to their C++ classes in the engine's registry, one call per class.
 */
#include "game/devtools/devtools_components.h"

#include "engine/core/component_registry.h"
#include "game/devtools/my_debug.h"
#include "game/devtools/statistics.h"

namespace game {

void registerDevtoolsComponents() {
    eng::ComponentRegistry::add<Statistics>("Statistics");
    eng::ComponentRegistry::add<MyDebug>("MyDebug");
}

}  // namespace game
