// Renders a race scene's road to a PNG, to judge the road and its scenery
// without the rest of the game:
//   kl_road_shot SCENE OUT.png [advances] [x y z pitch yaw]
//   kl_road_shot SCENE OUT.png @BLOCK[+NEXT] [x y z pitch yaw]
// `advances` lays that many more road blocks (seeded), as driving would;
// @BLOCK puts that block after the start road and looks into it, and +NEXT
// lays a second block at its exit (to look at a joint).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_module.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/spline/spline_module.h"
#include "engine/startup/startup.h"
#include "game/common/utility.h"
#include "game/road/path_generator.h"
#include "game/road/road_components.h"
#include "game/vehicles/vehicle_components.h"
#include "game/world/world_components.h"
#include "tests/support/game_headless.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kl_road_shot SCENE OUT.png [advances] [x y z pitch yaw]\n");
        return 2;
    }
    const int w = 960, h = 540;
    if (!eng::openOffscreenWindow(w, h)) {
        std::fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    game::test::startGameHeadless(game::test::assetPaths(), false);  // a tool: its log lines show
    game::registerRoadComponents();
    if (!eng::render::install(true, w, h)) return 1;
    eng::Random::seed(7);
    if (!eng::SceneManager::loadNow(argv[1])) return 1;
    // The default car at the start, seen from behind as in a race.
    if (eng::SceneObject* sp = eng::SceneObject::find("startpos")) {
        eng::Vec3 p = sp->transform().position();
        if (auto car = eng::Resources::load<eng::Model>("Entity/PlayerCar"))
            eng::instantiate(*car, p, eng::identityQuat());
        if (eng::Camera* cam = eng::Camera::main()) {
            cam->transform().setPosition(p + eng::Vec3(0.0f, 2.6f, -7.5f));
            cam->transform().setEulerAngles(eng::Vec3(9.0f, 0.0f, 0.0f));
        }
    }
    eng::Engine::runFrame(0.02f);
    int advances = argc > 3 && argv[3][0] != '@' ? std::atoi(argv[3]) : 0;
    game::PathGenerator* g = game::PathGenerator::GetInstance();
    if (argc > 3 && argv[3][0] == '@') {
        std::string first = argv[3] + 1, second;
        if (size_t plus = first.find('+'); plus != std::string::npos) {
            second = first.substr(plus + 1);
            first.resize(plus);
        }
        if (eng::SceneObject* b = eng::SceneObject::find(first)) {
            b->transform().setPositionAndRotation(eng::Vec3(0, 0, 400), eng::identityQuat());
            eng::SceneObject* exit =
                g ? game::Utility::FindChild(b, g->typeOf(b) < 4 ? "CP002" : "CP003") : nullptr;
            if (eng::SceneObject* n = second.empty() ? nullptr : eng::SceneObject::find(second);
                n && exit)
                n->transform().setPositionAndRotation(exit->transform().position(),
                                                      exit->transform().rotation());
            if (eng::Camera* cam = eng::Camera::main()) {
                cam->transform().setPosition(eng::Vec3(2.5f, 3.5f, 385.0f));
                cam->transform().setEulerAngles(eng::Vec3(8.0f, 0.0f, 0.0f));
            }
        }
    }
    for (int i = 0; g && i < advances; ++i) {
        // Entering the second block of the chain advances it by one.
        size_t k = g->mRoads.size() > 1 ? 1 : 0;
        if (g->mCurrentRoad == g->mRoads[k]) k = std::min(g->mRoads.size() - 1, k + 1);
        g->triggerVehicle(nullptr, g->mRoads[k]);
        eng::Engine::runFrame(0.02f);
    }
    if (argc > 8) {
        if (eng::Camera* cam = eng::Camera::main()) {
            cam->transform().setPosition(
                eng::Vec3(std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6])));
            cam->transform().setEulerAngles(
                eng::Vec3(std::atof(argv[7]), std::atof(argv[8]), 0.0f));
        }
    }
    for (int i = 0; i < 3; ++i) eng::Engine::runFrame(0.02f);
    bool ok = eng::Renderer::saveScreenshot(argv[2]);
    eng::Engine::shutdown();
    eng::render::shutdown();
    eng::platform::shutdown();
    return ok ? 0 : 1;
}
