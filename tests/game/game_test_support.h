/*
 * Gives each game test a freshly started engine and takes everything down again afterwards. The
 * game keeps its state in singletons and static fields, so the same reset runs before and after a
 * test and nothing leaks into the next one. Tests call startGame first, then advance frames
 * themselves or through runUntil, and read the results from the audio and overlay members.
 */
#pragma once
// Shared set-up: a clean engine, the game test scenes, a fresh preferences
// file, recording audio and overlay ports, and no game singletons left over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "game/cameras/camera_manager.h"
#include "game/common/asset_manager.h"
#include "game/common/audio_port.h"
#include "game/common/overlay_port.h"
#include "game/core/core_components.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/level_manager.h"
#include "game/ui/gui_manager.h"

namespace game::test {

// Screens and cameras are closed only if they exist, and before the level, asset and data managers
// go. The fixed seed makes random choices repeat from run to run.
inline void resetGameSingletons() {
    if (GuiManager::HasInstance()) GuiManager::GetInstance().Deinit();
    if (CameraManager::HasInstance()) CameraManager::GetInstance().Deinit();
    LevelManager::DestroyInstance();
    AssetManager::DestroyInstance();
    DataManager::DestroyInstance();
    GameManager::mInstance = nullptr;
    GameManager::RunCount = 0;
    GameManager::SetFixedSeed(1234u);
}

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Engine::shutdown();
        eng::Resources::clear();
        eng::Resources::setSearchPaths({KERBLINE_GAME_TEST_DATA});
        eng::Engine::init();
        registerCoreComponents();
        resetGameSingletons();
        AudioPort::install(&audio);
        OverlayPort::install(&overlay);
        // The process id and test name keep tests that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() /
              ("kl_game_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefsFile = (dir / "prefs.json").string();
        eng::Prefs::reset();
        eng::Prefs::open(prefsFile);
        // Drops the messages of the set-up itself, so tests that search or count log lines see
        // only their own.
        eng::Log::clearKept();
    }
    void TearDown() override {
        // The engine stops while the ports are still installed; they are members of this fixture
        // and must be uninstalled before it is destroyed.
        eng::Engine::shutdown();
        resetGameSingletons();
        AudioPort::install(nullptr);
        OverlayPort::install(nullptr);
        eng::Prefs::reset();
        std::filesystem::remove_all(dir);
    }

    /// Loads the start-up scene and runs its first frame: every manager is up.
    GameManager* startGame(float dt = 0.02f) {
        EXPECT_TRUE(eng::SceneManager::loadNow("LoadingLevel"));
        eng::Engine::runFrame(dt);
        return GameManager::GetInstance();
    }
    /// Runs frames until `pred` holds (at most `max` frames); false if it never did.
    template <class P>
    bool runUntil(P pred, int max = 200, float dt = 0.02f) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            eng::Engine::runFrame(dt);
        }
        // Checks once more, since the last frame may have made the condition true.
        return pred();
    }
    bool reachMenu() {
        return runUntil(
            [] { return LevelManager::GetInstance().GetCurrentLevelName() == "MenuLevel"; });
    }

    AudioPort audio;
    OverlayPort overlay;
    std::filesystem::path dir;
    std::string prefsFile;
};

}  // namespace game::test
