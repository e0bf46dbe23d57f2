#pragma once
// Connects the game's display settings to the window, the renderer and the clock.
#include "app/options.h"

namespace app {

/// Installs the port and applies the stored settings; the command line's
/// --windowed / --fullscreen win over the stored window mode and size.
/// Headless runs keep the null port (nothing to show).
void installDisplayPort(const Options& o);
void shutdownDisplayPort();

}  // namespace app
