#pragma once
// Which engine modules and game parts the application installs, and in which order.
#include "app/options.h"

namespace app {

/// Registers component types, resource loaders and engine systems.
void installModules(const Options& o);
/// Takes them down again, in reverse order.
void shutdownModules();

}  // namespace app
