// Draws the race UI model with the real renderer and saves a PNG, to look at
// the layout as a player would: render_game_ui OUT.png W H MODE CONTROLLER MIRRORED
// [ARROW]; MODE: start | drive | last10 | pause | results; ARROW: the arrow code shown while
// driving.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/core/game_manager.h"
#include "game/ui/in_game_state.h"
#include "game/ui/race_sprites.h"
#include "game/vehicles/player_car.h"

using namespace game;

// Poses one moment of a race by hand and photographs it: a level, a car and a manager get fixed
// values, InGameState reads them in a single Update, and one engine frame draws the result to the
// PNG. The window stays hidden and no race is simulated. Platform and window come up before the
// engine, renderer and UI, and the UI model loads only after the race sprites are registered. The
// exit code is 2 for too few arguments, 1 when setup, loading or saving fails, and 0 otherwise.
int main(int argc, char** argv) {
    // Seven counts the program name plus six required arguments; ARROW is optional and read later
    // as argv[7].
    if (argc < 7) {
        std::fprintf(stderr, "usage: render_game_ui OUT.png W H MODE CONTROLLER MIRRORED\n");
        return 2;
    }
    std::string out = argv[1], mode = argv[4];
    int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    eng::WindowOptions wo;
    wo.width = w;
    wo.height = h;
    wo.hidden = true;
    if (!eng::platform::install(true) || !eng::Window::open(wo)) return 1;
    eng::Engine::init();
    eng::render::registerComponents();
    eng::render::install(true, w, h);
    eng::ui::install();
    eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR});
    registerRaceSprites();

    // A plain sky and road behind the HUD.
    eng::SceneObject* back = eng::SceneObject::create("Backdrop");
    back->addComponent<eng::ui::Canvas>()->setSortingOrder(-1);
    for (int i = 0; i < 2; ++i) {
        eng::SceneObject* o = eng::SceneObject::create(i ? "Road" : "Sky", back);
        auto* r = o->addComponent<eng::ui::UiRect>();
        // The two rectangles meet at 45% of the height, and the zero size delta makes them fill
        // their anchors exactly at whatever W and H are given.
        r->setAnchorMin({0, i ? 0.0f : 0.45f});
        r->setAnchorMax({1, i ? 0.45f : 1.0f});
        r->setSizeDelta({0, 0});
        auto* im = o->addComponent<eng::ui::Image>();
        im->setColor(i ? eng::Color{0.28f, 0.29f, 0.31f, 1} : eng::Color{0.55f, 0.72f, 0.9f, 1});
        im->setRaycastTarget(false);
    }

    auto model = eng::Resources::load<eng::Model>("UI/GameUI");
    if (!model) return 1;
    eng::instantiate(*model);

    eng::SceneObject* root = eng::SceneObject::create("Root");
    GameManager* gm = root->addComponent<GameManager>();
    // Disabled, as the car is below, so that running a frame does not update them over the values
    // set by hand.
    gm->setEnabled(false);
    eng::SceneObject* carObj = eng::SceneObject::create("Car");
    PlayerCar* car = carObj->addComponent<PlayerCar>();
    car->setEnabled(false);

    GameLevel level("GameLevel01");
    level.mControllerType = std::atoi(argv[5]);
    DataManager::mReversedCtrl = std::atoi(argv[6]);
    level.mGameTime = level.mGameTimeLimit = level.mGameTimeAdd = 60.0f;
    level.mGameTargetDistance = 1000.0f;
    level.mBonusRatio = 1.2f;

    InGameState state;
    state.InitWith(nullptr, &level, car);
    car->cspeed = 87.4f;
    car->curRpm = 4300.0f;
    car->distanceTraveled = 388.0f;
    car->totalDistanceTraveled = 1000.0f;
    car->checkpointCt = 1;
    car->currentDrift = 36.0f;
    car->bustedCars = 7;
    if (mode != "start") {
        // The run ends at -5, so results starts there; drive, pause and an unknown mode all take
        // 41.3.
        level.mGameTime = mode == "last10" ? 7.4f : mode == "results" ? -5.0f : 41.3f;
        level.mTotalTime = 80.0f;
        state.mResumeTime = 0.0f;
        if (state.mResumeText) state.mResumeText->sceneObject().setActive(false);
        gm->mTick1Ticked = gm->mTick4Ticked = gm->mTick10Ticked = true;
        state.Update();
        // Only drive shows an arrow, code 1 unless ARROW is given; the other modes pass 0.
        state.setImageDir(mode == "drive" ? (argc > 7 ? std::atoi(argv[7]) : 1) : 0);
    } else {
        gm->mTick = 0.5f;
        state.Update();
    }
    // Comes after Update, so the panel opens on a state that has already read the numbers above.
    if (mode == "pause" || mode == "results") state.setPause(true);

    eng::Engine::runFrame(1.0f / 60.0f);
    bool ok = eng::Renderer::saveScreenshot(out);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", out.c_str());
    // The state lets go while the scene still exists; the engine, renderer, window and platform
    // then close in reverse order of start-up.
    state.Deinit();
    eng::Engine::shutdown();
    eng::render::shutdown();
    eng::Window::close();
    eng::platform::shutdown();
    return ok ? 0 : 1;
}
