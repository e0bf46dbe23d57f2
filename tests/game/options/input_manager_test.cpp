// The keyboard reader: Escape to the current screen, C only in a race, and
// the camera controls.
#include "game/core/input_manager.h"

#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "tests/game/game_test_support.h"
#include "tests/game/options/menu_test_support.h"

namespace game::test {
namespace {

// Brings the started game to its menu with the input module installed, then makes a RecordingState
// the current screen, so that the tests can count what the keyboard reader passes on.
class InputManagerTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        eng::input::install();
        eng::input::reset();
        gm = startGame();
        ASSERT_TRUE(reachMenu());
        auto rec = std::make_unique<RecordingState>(GuiState::ST_ROADSELECT);
        // The plain pointer is taken before the move below, after which rec is empty and
        // GuiManager holds the screen.
        screen = rec.get();
        GuiManager::GetInstance().RegisterState(std::move(rec));
        GuiManager::GetInstance().LoadState(GuiState::ST_ROADSELECT, nullptr);
    }
    void TearDown() override {
        eng::input::reset();
        eng::input::shutdown();
        GameFixture::TearDown();
    }
    // Gives the press and the release a frame each, so that the next tap of the same key counts as
    // a new press and not as one long hold.
    void tap(const char* key) {
        eng::input::injectKeyDown(key);
        eng::Engine::runFrame(0.02f);
        eng::input::injectKeyUp(key);
        eng::Engine::runFrame(0.02f);
    }

    GameManager* gm = nullptr;
    RecordingState* screen = nullptr;
};

TEST_F(InputManagerTest, EscapeReachesTheCurrentScreenOncePerPressEvenWhilePaused) {
    tap("Escape");
    EXPECT_EQ(screen->escapes, 1);
    gm->_SetPaused(true);
    tap("Escape");
    EXPECT_EQ(screen->escapes, 2);
    // Held down it is not pressed again.
    eng::input::injectKeyDown("Escape");
    // The key goes down once and is not released, so the five frames may add only one to the 2
    // presses counted so far.
    for (int i = 0; i < 5; ++i) eng::Engine::runFrame(0.02f);
    EXPECT_EQ(screen->escapes, 3);
}

TEST_F(InputManagerTest, CameraKeyDoesNothingInTheMenu) {
    CameraManager& cams = CameraManager::GetInstance();
    CameraController* before = cams.GetCurrentController();
    auto requested = cams.mRequested;
    tap("C");
    EXPECT_EQ(cams.GetCurrentController(), before);
    EXPECT_EQ(cams.mRequested, requested);
}

TEST_F(InputManagerTest, CameraKeyCyclesTheRaceCamerasBackToTheFirst) {
    LevelChangeInfo race;
    race.levelName = "GameLevel01";
    race.carType = "1Sport";
    race.timeLimit = 60;
    race.distanceLimit = 1000;
    LevelManager::GetInstance().SetLevelChangeInfo(race);
    // The level is not there right after the request; frames have to run until the level manager
    // has one.
    ASSERT_TRUE(
        runUntil([] { return LevelManager::GetInstance().GetCurrentGameLevel() != nullptr; }));
    CameraManager& cams = CameraManager::GetInstance();
    ASSERT_NE(cams.GetCurrentController(), nullptr);
    auto first = cams.GetCurrentController()->GetControllerType();
    tap("C");
    ASSERT_NE(cams.GetCurrentController(), nullptr);
    EXPECT_NE(cams.GetCurrentController()->GetControllerType(), first);
    // With the tap above this makes five presses, after which the cycle has to stand at its first
    // type again.
    for (int i = 0; i < 4; ++i) tap("C");
    EXPECT_EQ(cams.GetCurrentController()->GetControllerType(), first);
}

TEST_F(InputManagerTest, CameraInputReadsArrowsAndPageKeys) {
    // Both page keys are held together to show which one decides mz: with a delta of 0.02 s the
    // result is +0.08.
    for (const char* k : {"Up", "Left", "Page Up", "Page Down"})
        ASSERT_TRUE(eng::input::injectKeyDown(k)) << k;
    eng::Engine::runFrame(0.02f);
    bool up, down, left, right;
    float mx, my, mz, dmx, dmy, dmz;
    InputManager::GetInstance().GetCameraInput(up, down, left, right, mx, my, mz, dmx, dmy, dmz);
    EXPECT_TRUE(up);
    EXPECT_FALSE(down);
    EXPECT_TRUE(left);
    EXPECT_FALSE(right);
    EXPECT_FLOAT_EQ(mz, 4.0f * eng::Time::deltaTime());  // Page Up wins over Page Down
    EXPECT_GT(mz, 0.0f);

    // Page Down is still held, so releasing Page Up alone turns mz from +0.08 to -0.08.
    eng::input::injectKeyUp("Page Up");
    eng::Engine::runFrame(0.02f);
    InputManager::GetInstance().GetCameraInput(up, down, left, right, mx, my, mz, dmx, dmy, dmz);
    EXPECT_FLOAT_EQ(mz, -4.0f * eng::Time::deltaTime());
}

}  // namespace
}  // namespace game::test
