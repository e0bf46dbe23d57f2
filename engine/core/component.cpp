/*
 * Holds the default callback bodies and forwards the other calls to the owner object or the world.
 * Each default body sets its own bit, so a single call to it is enough to show that the class has
 * no override.
 */
#include "engine/core/component.h"

#include "engine/core/world.h"

namespace eng {

Component::~Component() = default;

// An override must not call this version: the bit would mark the class's own callback as absent.
void Component::fixedUpdate() { mDefaultPhases |= 1u << World::PhaseFixed; }
void Component::update() { mDefaultPhases |= 1u << World::PhaseUpdate; }
void Component::lateUpdate() { mDefaultPhases |= 1u << World::PhaseLate; }
void Component::onGui() { mDefaultPhases |= 1u << World::PhaseGui; }
void Component::onCollisionEnter(const Collision&) { mDefaultContacts |= kCollisionEnter; }
void Component::onCollisionStay(const Collision&) { mDefaultContacts |= kCollisionStay; }
void Component::onCollisionExit(const Collision&) { mDefaultContacts |= kCollisionExit; }
void Component::onTriggerEnter(Collider&) { mDefaultContacts |= kTriggerEnter; }
void Component::onTriggerStay(Collider&) { mDefaultContacts |= kTriggerStay; }
void Component::onTriggerExit(Collider&) { mDefaultContacts |= kTriggerExit; }

Transform& Component::transform() const { return mOwner->transform(); }
const std::string& Component::name() const { return mOwner->name(); }

void Component::setEnabled(bool e) {
    if (mEnabled == e) return;
    mEnabled = e;
    // Before awake() and after destruction only the flag changes; the world is not told.
    if (mAwoken && !mDestroyed) World::get().componentActiveChanged(this);
}

bool Component::isActiveAndEnabled() const {
    // A component with no owner counts as inactive.
    return mEnabled && mOwner && mOwner->activeInHierarchy();
}

RoutineId Component::startRoutine(Routine r) {
    return World::get().startRoutine(this, std::move(r));
}
void Component::stopRoutine(RoutineId id) { World::get().stopRoutine(id); }
void Component::stopAllRoutines() { World::get().stopAllRoutines(this); }

}  // namespace eng
