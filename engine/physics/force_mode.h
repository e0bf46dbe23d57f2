#pragma once
// How a force or torque value is applied to a rigid body.

namespace eng {

enum class ForceMode {
    /// Continuous force (N), integrated over the step; depends on mass.
    Force,
    /// Continuous acceleration (m/s²), integrated over the step; ignores mass.
    Acceleration,
    /// Instant impulse (N s); depends on mass.
    Impulse,
    /// Instant velocity change (m/s); ignores mass.
    VelocityChange,
};

}  // namespace eng
