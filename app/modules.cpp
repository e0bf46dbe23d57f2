#include "app/modules.h"

namespace app {

void installModules(const Options& /*o*/) {}

void shutdownModules() {}

}  // namespace app
