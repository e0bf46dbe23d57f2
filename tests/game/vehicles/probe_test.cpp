/*
 * Loads a level, places the player car at its "startpos" object and lets the autopilot drive for
 * 6000 physics steps, printing speed, distance and position every 250 steps. The assertions cover
 * only the set-up; the drive itself is judged from the printed lines.
 */
#include "engine/core/scene_manager.h"
#include "game/road/road_components.h"
#include "game/road/path_generator.h"
#include "vehicle_fixture.h"
using namespace game;
using game::test::VehicleTest;
TEST_F(VehicleTest, Probe) {
    registerRoadComponents();
    // The SCENE environment variable picks another level without a rebuild.
    ASSERT_TRUE(eng::SceneManager::loadNow(std::getenv("SCENE") ? std::getenv("SCENE") : "GameLevel01"));
    steps(1);
    eng::SceneObject* sp = eng::SceneObject::find("startpos");
    ASSERT_TRUE(sp);
    auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
    eng::SceneObject* obj = eng::instantiate(*model, sp->transform().position(), sp->transform().rotation());
    PlayerCar* car = obj->getComponent<PlayerCar>();
    car->init(sp->transform().position());
    steps(1);
    Autopilot::SetEnabled(true);
    float worst = 0;
    for (int i = 0; i < 50 * 120; ++i) {
        steps(1);
        eng::SplineGroup* road = car->getSpline();
        if (i % 250 == 0 && road) {
            eng::Vec3 p = car->getPosition();
            eng::Vec3 c = road->positionAt(road->nearestFraction(p));
            // The offset leaves out height, so it measures sideways distance from the nearest road
            // point. Time assumes 0.02 s a step, which puts 5 s between lines.
            printf("t=%.0f v=%.0f dist=%.0f pos=(%.0f %.1f %.0f) off=%.1f gear=%d blocks=%zu\n", i*0.02, car->getSpeed(), car->getTotalDistanceTraveled(), p.x, p.y, p.z, glm::length(eng::Vec3(p.x-c.x,0,p.z-c.z)), car->curGear, road->members().size());
        }
    }
}
