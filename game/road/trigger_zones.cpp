#include "game/road/trigger_zones.h"

#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "game/core/game_level.h"
#include "game/core/level_manager.h"
#include "game/road/path_generator.h"
#include "game/world/base_vehicle.h"

namespace game {

bool StartRoadLeave::resetOk = false;

BaseVehicle* vehicleOfCollider(const eng::Collider& c) {
    eng::SceneObject* parent = c.sceneObject().parent();
    if (!parent) return nullptr;
    if (LevelManager::mInstance)
        if (GameLevel* gl = LevelManager::mInstance->GetCurrentGameLevel()) return gl->getVehicle(parent);
    return parent->getComponent<BaseVehicle>();
}

void RoadCollision::start() {
    if (eng::SceneObject* track = eng::SceneObject::find("Track")) mGenerator = track->getComponent<PathGenerator>();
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
    if (mGenerator && mGenerator->triggerVehicle(v, po)) v->roadBlockChanged(po);
}

void LimitCollision::read(const eng::Json& f) { eng::json::read(f, "isBack", isBack); }

void LimitCollision::onTriggerEnter(eng::Collider& other) {
    BaseVehicle* v = vehicleOfCollider(other);
    if (v && v->isAI()) v->hitLimit(isBack);
}

void StartRoadLeave::start() { resetOk = false; }

void StartRoadLeave::onTriggerExit(eng::Collider& other) {
    BaseVehicle* v = vehicleOfCollider(other);
    if (!v || v->isAI()) return;
    if (eng::SceneObject* area = sceneObject().parent()) eng::SceneObject::destroy(area);
    else eng::SceneObject::destroy(&sceneObject());
    resetOk = true;
}

}  // namespace game
