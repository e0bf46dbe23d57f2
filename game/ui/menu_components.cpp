/*
 * Adds three component types to the engine's registry under their string names, then hands over to
 * registerMenuSprites for the pictures the menu draws.
 */
#include "game/ui/menu_components.h"

#include "engine/core/component_registry.h"
#include "game/ui/menu_sprites.h"
#include "game/ui/road_preview_look.h"
#include "game/ui/showroom_car.h"
#include "game/ui/showroom_view.h"

namespace game {

void registerMenuComponents() {
    eng::ComponentRegistry::add<ShowroomCar>("ShowroomCar");
    eng::ComponentRegistry::add<ShowroomView>("ShowroomView");
    eng::ComponentRegistry::add<RoadPreviewLook>("RoadPreviewLook");
    registerMenuSprites();
}

}  // namespace game
