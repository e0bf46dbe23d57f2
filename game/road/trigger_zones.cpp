/*
 * Turns physics trigger events into calls on the vehicles: each handler first resolves the
 * collider to a vehicle, gives up if there is none, then branches on whether it is an AI car. Road
 * blocks serve both kinds, world limits only AI cars, and the start area only the player's.
 * RoadCollision's enter handler relies on the generator and block that start looked up.
 */
#include "game/road/trigger_zones.h"

#include "engine/core/json_util.h"
#include "engine/core/layers.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/road/path_generator.h"
#include "game/vehicles/race_run.h"
#include "game/world/ai_car.h"

namespace game {

void useZoneLayer(eng::SceneObject& obj) {
    // Zones only care about vehicles: keeping them off the scenery's layer spares the
    // physics from testing every zone against the road meshes it lies on.
    int z = eng::Layers::nameToLayer("roadZone");
    if (z < 0) z = eng::Layers::add("roadZone");
    // If the layer cannot be added, the object keeps the one it has.
    if (z < 0) return;
    if (!eng::Physics::getIgnoreLayerCollision(z, 0))
        eng::Physics::ignoreLayerCollision(z, 0, true);
    obj.setLayer(z);
}

BaseVehicle* vehicleOfCollider(const eng::Collider& c) {
    eng::SceneObject* parent = c.sceneObject().parent();
    if (!parent) return nullptr;
    // While a run exists its answer is final, even when null; the component lookup is for scenes
    // without one.
    if (RaceRun* run = RaceRun::current()) return run->getVehicle(parent);
    return parent->getComponent<BaseVehicle>();
}

void RoadCollision::awake() { useZoneLayer(sceneObject()); }

void RoadCollision::start() {
    if (eng::SceneObject* track = eng::SceneObject::find("Track"))
        mGenerator = track->getComponent<PathGenerator>();
    if (!mGenerator) mGenerator = PathGenerator::GetInstance();
    po = sceneObject().parent();
}

void RoadCollision::onTriggerEnter(eng::Collider& other) {
    BaseVehicle* v = vehicleOfCollider(other);
    if (!v) return;
    if (v->isAI()) {
        v->roadBlockChanged(po);
        return;
    }
    // The generator has to accept the player's move first: without one, or when it declines, the
    // vehicle is not told of the block.
    if (mGenerator && mGenerator->triggerVehicle(v, po)) v->roadBlockChanged(po);
}

void LimitCollision::awake() { useZoneLayer(sceneObject()); }

void LimitCollision::read(const eng::Json& f) { eng::json::read(f, "isBack", isBack); }

void LimitCollision::onTriggerEnter(eng::Collider& other) {
    BaseVehicle* v = vehicleOfCollider(other);
    if (v && v->isAI()) v->hitLimit(isBack);
}

void StartRoadLeave::awake() { useZoneLayer(sceneObject()); }

void StartRoadLeave::start() { AICar::resetOk = false; }

void StartRoadLeave::onTriggerExit(eng::Collider& other) {
    BaseVehicle* v = vehicleOfCollider(other);
    if (!v || v->isAI()) return;
    if (eng::SceneObject* area = sceneObject().parent())
        eng::SceneObject::destroy(area);
    else
        eng::SceneObject::destroy(&sceneObject());
    // The flag is static, so it can still be set after this zone's own object was handed to
    // destroy.
    AICar::resetOk = true;
}

}  // namespace game
