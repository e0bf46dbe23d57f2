#pragma once
// Entry point of the physics module.
namespace eng::physics {

/// Registers the components (Rigidbody, colliders, WheelCollider), the
/// "physicsMaterial" JSON loader, the layer "wheelCollider" and the physics
/// system with the frame loop. Safe to call again after Engine::shutdown().
void install();
/// Takes every body and collider out of Bullet and removes the system.
void shutdown();
/// Component registration alone ("RigidBody", "BoxCollider", ...).
void registerPhysicsComponents();

}  // namespace eng::physics
