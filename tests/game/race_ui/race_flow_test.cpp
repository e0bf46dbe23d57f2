// A whole run through the real level switch: the race scene with the race UI,
// the starting countdown, Escape to pause and resume, the run's end opening
// the results, and Exit storing exactly the credits the panel shows.
#include <string>

#include "../game_test_support.h"
#include "engine/core/scene_object.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"
#include "game/common/events.h"
#include "game/core/game_level.h"
#include "game/road/path_generator.h"
#include "game/ui/in_game_state.h"
#include "game/ui/race_sprites.h"
#include "game/vehicles/player_car.h"
#include "game/world/entity_manager.h"

namespace game::test {
namespace {

class RaceFlowTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        eng::Resources::setSearchPaths(
            {RACE_UI_TEST_DATA, KERBLINE_GAME_TEST_DATA, KERBLINE_ASSET_DIR});
        eng::input::install();
        eng::ui::install();
        eng::ui::setScreenSizeOverride({1280, 720});
        eng::input::setScreenSize(1280, 720);
        registerRaceSprites();
    }
    void TearDown() override {
        eng::ui::EventSystem::reset();
        eng::ui::setScreenSizeOverride({0, 0});
        eng::input::reset();
        GameFixture::TearDown();
    }
    void key(const char* name) {
        eng::input::injectKeyDown(name);
        eng::Engine::runFrame(0.02f);
        eng::input::injectKeyUp(name);
        eng::Engine::runFrame(0.02f);
    }
    InGameState* hud() {
        return dynamic_cast<InGameState*>(GuiManager::GetInstance().GetCurrentState());
    }
};

TEST_F(RaceFlowTest, RunFromCountdownToResultsAndBackPaysTheShownCredits) {
    startGame();
    ASSERT_TRUE(reachMenu());
    LevelChangeInfo race;
    race.levelName = "GameLevel01";
    race.timeLimit = 2;
    race.distanceLimit = 1000;
    race.bonusRatio = 1.2f;
    LevelManager::GetInstance().SetLevelChangeInfo(race);
    ASSERT_TRUE(
        runUntil([] { return LevelManager::GetInstance().GetCurrentGameLevel() != nullptr; }));
    GameLevel* level = LevelManager::GetInstance().GetCurrentGameLevel();

    // A car with a known score stands in for the driven one (it is not started).
    eng::SceneObject* carObj = eng::SceneObject::create("TestCar");
    PlayerCar* car = carObj->addComponent<PlayerCar>();
    car->setEnabled(false);
    car->totalDistanceTraveled = 4000.0f;
    car->checkpointCt = 3;
    car->bustedCars = 5;
    level->getEntityManager()->mVehicles->insert(level->getEntityManager()->mVehicles->begin(),
                                                 car);
    GuiManager::GetInstance().LoadState(GuiState::ST_INGAME, nullptr);
    ASSERT_NE(hud(), nullptr);
    ASSERT_EQ(hud()->mPlayerCar, car);
    ASSERT_NE(hud()->mResumeText, nullptr);
    EXPECT_TRUE(hud()->mResumeText->sceneObject().activeInHierarchy());
    EXPECT_EQ(hud()->mDistText->text(), "1000 m");

    // The starting countdown runs over the race and then frees the pause button.
    ASSERT_TRUE(runUntil([this] { return hud()->mPauseButton->interactable(); }, 400));
    EXPECT_FALSE(GameManager::GetInstance()->IsPaused());

    key("Escape");
    EXPECT_TRUE(GameManager::GetInstance()->IsPaused());
    EXPECT_TRUE(hud()->mPausePanel->activeInHierarchy());
    float frozen = level->getRemainTime();
    key("Escape");
    EXPECT_FALSE(hud()->mPausePanel->activeInHierarchy());
    EXPECT_TRUE(GameManager::GetInstance()->IsPaused());
    ASSERT_TRUE(runUntil([] { return !GameManager::GetInstance()->IsPaused(); }, 400));
    EXPECT_FLOAT_EQ(level->getRemainTime(), frozen);  // the clock stood while paused

    // Time up, wind-down, results.
    ASSERT_TRUE(runUntil([this] { return hud()->mPausePanel->activeInHierarchy(); }, 800));
    EXPECT_TRUE(level->isGameEnded());
    EXPECT_FALSE(hud()->mResumeButton->interactable());
    std::string shown = hud()->mMoneyText->text();
    EXPECT_EQ(shown, std::to_string(level->getMoneyEarned()));
    EXPECT_NE(shown, "0");

    // Exit by a click on the button, as a finger or the mouse would.
    int before = DataManager::mMoney;
    eng::Vec2 at =
        hud()->mExitButton->sceneObject().getComponent<eng::ui::UiRect>()->screenRect().center();
    eng::ui::EventSystem::process({eng::ui::PointerInput{0, at, true}});
    eng::ui::EventSystem::process({});
    EXPECT_FALSE(GameManager::GetInstance()->IsPaused());
    ASSERT_TRUE(reachMenu());
    EXPECT_EQ(std::to_string(DataManager::mMoney - before), shown);
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

// The road's turn event reaches the race screen only while it is the current one.
TEST_F(RaceFlowTest, TheNextTurnReachesOnlyTheCurrentRaceScreen) {
    startGame();
    ASSERT_TRUE(reachMenu());
    LevelChangeInfo race;
    race.levelName = "GameLevel01";
    LevelManager::GetInstance().SetLevelChangeInfo(race);
    ASSERT_TRUE(
        runUntil([] { return LevelManager::GetInstance().GetCurrentGameLevel() != nullptr; }));
    GuiManager::GetInstance().LoadState(GuiState::ST_INGAME, nullptr);
    InGameState* screen = hud();
    ASSERT_NE(screen, nullptr);
    for (int code : {2, 5, 0, 1}) {
        EXPECT_TRUE(Events<NextTurnEvent>::publish({code}));
        EXPECT_EQ(screen->mDirState, code);
    }
    GuiManager::GetInstance().LoadState(GuiState::ST_MAINMENU, nullptr);
    ASSERT_NE(GuiManager::GetInstance().GetCurrentState(), screen);
    EXPECT_FALSE(Events<NextTurnEvent>::publish({6}));
    EXPECT_EQ(screen->mDirState, 1);
}

}  // namespace
}  // namespace game::test
