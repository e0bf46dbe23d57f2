/*
 * Registers the road's component types under string names and fills three static callbacks on
 * PlayerCar. The checkpoint callbacks look up the current PathGenerator on each call, so they can
 * be installed before a race scene exists and do nothing while there is none.
 */
#include "game/road/road_components.h"

#include "engine/core/component_registry.h"
#include "engine/core/scene_object.h"
#include "game/road/followers.h"
#include "game/road/path_generator.h"
#include "game/road/road_mesh.h"
#include "game/road/trigger_zones.h"
#include "game/vehicles/player_car.h"

namespace game {

namespace {

// The flag matters because onCarSetup is chained: a second pass would capture our own hook as
// `previous` and run this set-up twice per car.
void installCarHooks() {
    static bool done = false;
    if (done) return;
    done = true;
    PlayerCar::showCheckPoint = [](const eng::Vec3& p, const eng::Quat& q) {
        if (PathGenerator* g = PathGenerator::GetInstance()) g->showCheckPoint(p, q);
    };
    PlayerCar::checkPointReached = [] {
        if (PathGenerator* g = PathGenerator::GetInstance()) g->checkPointReached();
    };
    // Keep whatever else is hooked to the car's set-up (cameras) and add ours.
    auto previous = PlayerCar::onCarSetup;
    // `previous` is captured by value, since this assignment replaces the static it was read from;
    // it may be empty.
    PlayerCar::onCarSetup = [previous](PlayerCar& car) {
        if (previous) previous(car);
        // Reuses an existing fixer, so repeated set-up of one car adds no second one.
        OriginFixer* fixer = car.getComponent<OriginFixer>();
        if (!fixer) fixer = car.sceneObject().addComponent<OriginFixer>();
        fixer->vehicle = &car.transform();
        if (eng::SceneObject* dome = eng::SceneObject::find("skydome"))
            if (auto* keeper = dome->getComponent<PosKeeperDome>()) keeper->registerPlayer(&car);
    };
}

}  // namespace

void registerRoadComponents() {
    eng::ComponentRegistry::add<PathGenerator>("PathGenerator");
    eng::ComponentRegistry::add<RoadCollision>("RoadCollision");
    eng::ComponentRegistry::add<LimitCollision>("LimitCollision");
    eng::ComponentRegistry::add<StartRoadLeave>("StartRoadLeave");
    eng::ComponentRegistry::add<OriginFixer>("OriginFixer");
    eng::ComponentRegistry::add<PosKeeperBlob>("PosKeeperBlob");
    eng::ComponentRegistry::add<PosKeeperDome>("PosKeeperDome");
    eng::ComponentRegistry::add<RoadMesh>("RoadMesh");
    installCarHooks();
}

}  // namespace game
