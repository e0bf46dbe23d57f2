/*
 * Makes the turntable component available by name; lookups depend on this having run.
 */
#include "game/cameras/camera_components.h"

#include "engine/core/component_registry.h"
#include "game/world/car_rotate.h"

namespace game {

void registerCameraComponents() { eng::ComponentRegistry::add<CarRotate>("CarRotate"); }

}  // namespace game
