#pragma once
// Which engine modules and game parts the application installs, and in which order.
#include "app/options.h"

namespace app {

/// Registers component types, resource loaders and engine systems.
/// Returns false (with a message on standard error) when start-up cannot go on.
bool installModules(const Options& o);
/// Takes them down again, in reverse order.
void shutdownModules();
/// True when the --script file could not be read or parsed, or one of its
/// commands failed (the game then exits with status 3).
bool scriptFailed();

}  // namespace app
