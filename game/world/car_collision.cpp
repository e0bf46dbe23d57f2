/*
 * Watches a traffic car's sensor zone and asks the car to react. awake() picks the layer, start()
 * finds the owning AICar on the parent, and the trigger callbacks do nothing without an active
 * owner. Entering remembers the vehicle in mLast; staying counts time for that vehicle alone.
 */
#include "game/world/car_collision.h"

#include "engine/core/layers.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/world/ai_car.h"
#include "game/world/entity_manager.h"

namespace game {

namespace {

// Looks one level up only: the collider must sit on a direct child of the vehicle's object.
BaseVehicle* vehicleOf(const eng::Collider& c) {
    eng::SceneObject* parent = c.sceneObject().parent();
    return parent ? EntityManager::getVehicle(parent) : nullptr;
}

}  // namespace

void CarCollision::useSensorLayer(eng::SceneObject& obj) {
    int carz = eng::Layers::nameToLayer("carz");
    if (carz < 0) carz = eng::Layers::add("carz");
    int s = eng::Layers::nameToLayer("carSensor");
    if (s < 0) s = eng::Layers::add("carSensor");
    // If either layer cannot be made, the object keeps the layer it had.
    if (s < 0 || carz < 0) return;
    // The matrix is set once per world; layer 0 being ignored tells it is done.
    if (!eng::Physics::getIgnoreLayerCollision(s, 0))
        for (int l = 0; l < eng::Layers::kCount; ++l)
            if (l != carz) eng::Physics::ignoreLayerCollision(s, l, true);
    obj.setLayer(s);
}

void CarCollision::awake() { useSensorLayer(sceneObject()); }

void CarCollision::start() {
    eng::SceneObject* parent = sceneObject().parent();
    mOwner = parent ? parent->getComponent<AICar>() : nullptr;
    mLast = nullptr;
    mLastStay = 0.0f;
}

void CarCollision::onTriggerEnter(eng::Collider& other) {
    if (!mOwner || !mOwner->isActive()) return;
    BaseVehicle* v = vehicleOf(other);
    // The car's own colliders can touch its sensor and must not make it brake.
    if (!v || v == mOwner) return;
    mOwner->brakeTime = 0.1f;
    mOwner->carCollision();
    mLast = v;
    mLastStay = 0.0f;
}

void CarCollision::onTriggerStay(eng::Collider& other) {
    if (!mOwner || !mOwner->isActive()) return;
    // A newer arrival replaces mLast, so an earlier vehicle still in the zone no longer counts.
    if (!mLast || vehicleOf(other) != mLast) return;
    // At a fixed step of 0.02 s this takes about 150 calls.
    if (mLastStay < 3.0f) {
        mLastStay += eng::Time::fixedDeltaTime();
    } else {
        mLastStay = 0.0f;
        mOwner->carCollision();
    }
}

}  // namespace game
