/*
 * Installing forwards to the component registration; shutting down does nothing.
 */
#include "engine/spline/spline_module.h"

#include "engine/spline/spline.h"

namespace eng::spline {

void install() { registerSplineComponents(); }

void shutdown() {}

}  // namespace eng::spline
