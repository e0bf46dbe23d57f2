#pragma once
// Entry point of the menu screens' scene parts.

namespace game {

/// Registers ShowroomCar and ShowroomView and the menu pictures (made resources).
void registerMenuComponents();

}  // namespace game
