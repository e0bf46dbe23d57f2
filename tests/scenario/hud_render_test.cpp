// The race HUD on real frames: the game is played in process from the menu to
// a race on Mesa's software OpenGL (SDL's offscreen driver) at 1280x720, and
// the pixels the HUD covers are compared with the pixels of the player's car
// in the chase camera. The desktop layout must leave the car free; the touch
// layout (its dial sits over the car) shows that the check sees a covered car.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input_inject.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/startup/startup.h"
#include "game/core/game_level.h"
#include "game/core/level_manager.h"
#include "game/ui/gui_manager.h"
#include "game/ui/in_game_state.h"
#include "game/vehicles/player_car.h"
#include "tests/support/gl_drivers.h"

namespace {

constexpr int kW = 1280, kH = 720;

std::vector<uint8_t> frame() {
    eng::Engine::runFrame(1.0f / 60.0f);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(eng::Renderer::readPixels(px, w, h));
    EXPECT_EQ(w, kW);
    return px;
}

// Pixels that differ clearly between two frames.
std::vector<bool> changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<bool> out(a.size() / 4, false);
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
        out[i / 4] = d > 24;
    }
    return out;
}

class HudRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir() = std::filesystem::temp_directory_path() /
                ("kl_hud_render_" + std::to_string(::getpid()));
        sGl = openTestGlWindow(kW, kH, dir());
    }
    static void TearDownTestSuite() {
        eng::platform::shutdown();
        std::filesystem::remove_all(dir());
    }
    static std::filesystem::path& dir() {
        static std::filesystem::path d;
        return d;
    }
    static inline bool sGl = false;

    // From the start-up scene through the menus into the first road, past the countdown.
    void startRace() {
        std::string script = (dir() / "race.txt").string();
        std::ofstream(script)
            << "wait-scene MenuLevel 30\nwait 0.3\nclick SelectButton\nwait 0.3\n"
               "click StartButton\nwait-scene GameLevel01 60\nwait 4\nwait 100000\n";
        std::string prefs = (dir() / "prefs.json").string();
        std::filesystem::remove(prefs);
        std::string error;
        auto opt = app::parseOptions(
            {"--windowed", "1280", "720", "--seed", "3", "--prefs", prefs, "--script", script},
            error);
        ASSERT_TRUE(opt) << error;
        eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
        eng::Engine::init();
        ASSERT_TRUE(eng::render::install(true, kW, kH));
        ASSERT_TRUE(app::installModules(*opt));
        eng::Prefs::open(opt->prefsFile);
        ASSERT_TRUE(eng::SceneManager::loadNow(opt->scene));
        int raceFrames = -1;
        for (int i = 0; i < 4000 && raceFrames < 250; ++i) {
            eng::Engine::runFrame(1.0f / 60.0f);
            if (raceFrames >= 0)
                ++raceFrames;
            else if (eng::SceneManager::activeScene() == "GameLevel01" &&
                     !eng::SceneManager::isLoading())
                raceFrames = 0;
        }
        ASSERT_GE(raceFrames, 250) << "the race did not load";
        // Everything stands still from here, so frames differ only by what is hidden.
        eng::Time::setTimeScale(0.0f);
    }
    void TearDown() override {
        if (!sGl) return;
        eng::Engine::applicationQuit();
        eng::Engine::shutdown();
        app::shutdownModules();
        eng::render::shutdown();
    }

    // Pixels of the car that the HUD covers.
    int coveredCarPixels(int& carPixels) {
        eng::SceneObject* hud = eng::SceneObject::find("_gameUI");
        game::PlayerCar* car =
            game::LevelManager::GetInstance().GetCurrentGameLevel()->getPlayerCar();
        EXPECT_TRUE(hud && car);
        if (!hud || !car) return -1;
        frame();
        auto withHud = frame();
        hud->setActive(false);
        frame();
        auto noHud = frame();
        car->sceneObject().setActive(false);
        frame();
        auto noCar = frame();
        car->sceneObject().setActive(true);
        hud->setActive(true);
        std::vector<bool> hudMask = changed(withHud, noHud), carMask = changed(noHud, noCar);
        int covered = 0;
        carPixels = 0;
        for (size_t i = 0; i < carMask.size(); ++i) {
            carPixels += carMask[i];
            covered += carMask[i] && hudMask[i];
        }
        return covered;
    }
};

TEST_F(HudRender, NoHudElementCoversTheCarInTheDesktopLayout) {
    if (!sGl) GTEST_SKIP() << "no OpenGL 3.3 context (offscreen EGL) on this machine";
    startRace();
    auto* state =
        dynamic_cast<game::InGameState*>(game::GuiManager::GetInstance().GetCurrentState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->hudLayout(), game::InGameState::HudLayout::Desktop);
    int car = 0;
    int covered = coveredCarPixels(car);
    EXPECT_GT(car, 5000) << "the car is not on screen";
    EXPECT_EQ(covered, 0) << "of " << car << " car pixels";

    // A finger on the screen: the touch layout, whose dial sits over the car.
    eng::input::injectTouchBegin(1, {640.0f, 700.0f});
    eng::input::injectTouchEnd(1, {640.0f, 700.0f});
    frame();
    frame();
    EXPECT_EQ(state->hudLayout(), game::InGameState::HudLayout::Touch);
    int touchCovered = coveredCarPixels(car);
    EXPECT_GT(touchCovered, car / 20) << "the touch layout's dial should cover part of the car";
}

}  // namespace
