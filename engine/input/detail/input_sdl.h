#pragma once
// Engine-internal: the platform loop hands every SDL event here between frames.
// Not for game code (SDL types).
#include <SDL.h>

namespace eng::input {

/// Queues one SDL event; it takes effect in the next input phase.
/// Window size events update the screen size used to flip y.
void queueSdlEvent(const SDL_Event& e);

/// The game window (nullptr when it goes): its size in pixels flips y and
/// scales mouse points to pixels on high-DPI screens.
void setSdlWindow(SDL_Window* window);

}  // namespace eng::input
