#pragma once
// Entry point of the UI module.

#include <vector>

#include "engine/ui/event_system.h"

namespace eng::ui {

/// Registers Canvas, UiRect, Image, RawImage, Text, Button, Slider, Toggle, PointerHook.
void registerComponents();
/// Registers the components and adds the UI system to the engine: pointer
/// routing in the input phase (after the input module), the UI tree in the UI
/// render phase, and the overlay frame around onGui.
void install();
/// The default pointer feed: the mouse and every touch of the input module.
/// A custom feed (EventSystem::setFeed) can call it and add pointers of its own.
void readInputPointers(std::vector<PointerInput>& out);
/// Removes the UI system and drops fonts, pointers and overlay state.
void shutdown();

}  // namespace eng::ui
