#pragma once
// Entry point of the spline library: registers its components.
namespace eng::spline {

/// Registers "Spline" and "SplineGroup" (safe to call more than once).
void install();
/// Nothing to release; kept for symmetry with the other modules.
void shutdown();

}  // namespace eng::spline
