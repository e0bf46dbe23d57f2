// Screen switching, the menu layout reset, the fade and escape routing.
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/draw2d.h"
#include "engine/render/texture.h"
#include "engine/ui/gui.h"
#include "game/common/utility.h"
#include "tests/game/ui/menu_test_support.h"

namespace game::test {
namespace {

// Records the calls it gets, in order, into a shared log.
class Probe : public GuiState {
  public:
    Probe(StateType t, std::vector<std::string>& log) : GuiState(t), mLog(log) {}
    void Init(std::shared_ptr<GuiStateChangeInfo> info) override {
        GuiState::Init(info);
        mLog.push_back("init " + std::to_string(mType) + (info ? " info" : ""));
    }
    void Deinit() override {
        GuiState::Deinit();
        mLog.push_back("deinit " + std::to_string(mType));
    }
    std::vector<std::string>& mLog;
};

// The probes' log belongs to the fixture: the fixture's TearDown deinits the
// current screen after the test body has returned, so a log local to the body
// would be written after it is gone.
class GuiManagerTest : public MenuFixture {
  protected:
    std::vector<std::string> log;
};

TEST_F(GuiManagerTest, InitRegistersEveryScreenAndLoadsTheBlackTexture) {
    GuiManager& gui = GuiManager::GetInstance();
    gui.Init();
    for (int t = 0; t < GuiState::ST_COUNT; ++t) {
        GuiState* s = gui.GetState(GuiState::StateType(t));
        ASSERT_NE(s, nullptr) << t;
        EXPECT_EQ(s->GetStateType(), t);
    }
    EXPECT_EQ(gui.GetCurrentState(), nullptr);
    ASSERT_NE(gui.mDarkTexture, nullptr);
    const auto& px = gui.mDarkTexture->pixels();
    ASSERT_GE(px.size(), 4u);
    EXPECT_EQ(px[0] + px[1] + px[2], 0);
    EXPECT_EQ(px[3], 255);
}

TEST_F(GuiManagerTest, SwitchingDeinitsBeforeInitAndTracksThePreviousScreen) {
    GuiManager& gui = GuiManager::GetInstance();
    gui.RegisterState(std::make_unique<Probe>(GuiState::ST_MAINMENU, log));
    gui.RegisterState(std::make_unique<Probe>(GuiState::ST_CARSELECT, log));
    gui.RegisterState(std::make_unique<Probe>(GuiState::ST_ROADSELECT, log));

    gui.LoadState(GuiState::ST_CARSELECT, std::make_shared<GuiStateChangeInfo>());
    gui.LoadState(GuiState::ST_ROADSELECT, nullptr);
    EXPECT_EQ(gui.prevState, GuiState::ST_CARSELECT);
    gui.LoadState(GuiState::ST_INGAME, nullptr);  // not registered: nothing changes
    EXPECT_EQ(gui.GetCurrentState()->GetStateType(), GuiState::ST_ROADSELECT);
    EXPECT_EQ(gui.prevState, GuiState::ST_CARSELECT);
    gui.LoadState(GuiState::ST_ROADSELECT, nullptr);  // refresh of the same screen
    EXPECT_EQ(gui.prevState, GuiState::ST_ROADSELECT);
    EXPECT_EQ(
        log, (std::vector<std::string>{"init 2 info", "deinit 2", "init 3", "deinit 3", "init 3"}));

    log.clear();
    gui.LoadState(GuiState::ST_CARSELECT, nullptr);
    gui.LoadPrevState();
    gui.LoadPrevState();
    EXPECT_EQ(log, (std::vector<std::string>{"deinit 3", "init 2", "deinit 2", "init 3", "deinit 3",
                                             "init 2"}));
    gui.UnloadCurrentState();
    EXPECT_EQ(gui.GetCurrentState(), nullptr);
}

TEST_F(GuiManagerTest, PreviousScreenRightAfterInitIsTheMainMenuThenNothing) {
    GuiManager& gui = GuiManager::GetInstance();
    gui.RegisterState(std::make_unique<Probe>(GuiState::ST_MAINMENU, log));
    gui.LoadPrevState();
    ASSERT_NE(gui.GetCurrentState(), nullptr);
    EXPECT_EQ(gui.GetCurrentState()->GetStateType(), GuiState::ST_MAINMENU);
    EXPECT_EQ(gui.prevState, GuiState::ST_COUNT);
    gui.LoadPrevState();
    EXPECT_EQ(log, (std::vector<std::string>{"init 0"}));
}

TEST_F(GuiManagerTest, FadeClosesAFractionOfTheGapAndDrawsBlackOverEverything) {
    GuiManager& gui = GuiManager::GetInstance();
    gui.Init();
    struct Case {
        float speed, expected;
    };
    for (Case c : {Case{2.0f, 0.13f}, Case{1.0f, 0.36f}}) {
        gui.SetScreenAlpha(1.0f);
        gui.SetScreenFade(false, c.speed);
        for (int i = 0; i < 60; ++i) {
            eng::Engine::runFrame(1.0f / 60.0f);
            gui.GuiUpdate();
        }
        EXPECT_NEAR(gui.GetScreenAlpha(), c.expected, 0.01f) << c.speed;
    }
    // Drawn with the fade's opacity, and the overlay colour is put back afterwards.
    eng::Gui::color = eng::Color(0.2f, 0.4f, 0.6f, 1.0f);
    int before = eng::Draw2D::queuedCount();
    gui.GuiUpdate();
    EXPECT_GT(eng::Draw2D::queuedCount(), before);
    EXPECT_EQ(eng::Gui::color, eng::Color(0.2f, 0.4f, 0.6f, 1.0f));
    eng::Gui::color = eng::Color::white();

    // Stopped time keeps the alpha; the fade stays drawn.
    float a = gui.GetScreenAlpha();
    eng::Time::setTimeScale(0.0f);
    eng::Engine::runFrame(1.0f / 60.0f);
    before = eng::Draw2D::queuedCount();
    gui.GuiUpdate();
    EXPECT_FLOAT_EQ(gui.GetScreenAlpha(), a);
    EXPECT_GT(eng::Draw2D::queuedCount(), before);
    eng::Time::setTimeScale(1.0f);
}

TEST_F(GuiManagerTest, MenuOpensOnTheCarScreenWithOnlyTheBackPanelAndItsOwnPanel) {
    openMenu();
    EXPECT_EQ(current(), GuiState::ST_CARSELECT);
    eng::SceneObject* ui = Utility::FindChild(
        LevelManager::GetInstance().GetCurrentLevel()->GetLevelContent(), "_menuUI");
    ASSERT_NE(ui, nullptr);
    std::vector<std::string> shown;
    for (eng::Transform* t : ui->transform().children())
        if (t->sceneObject().activeSelf()) shown.push_back(t->sceneObject().name());
    EXPECT_EQ(shown, (std::vector<std::string>{"BackPanel", "SelectCarPanel"}));
    // The menu starts black and fades in.
    EXPECT_GT(GuiManager::GetInstance().GetScreenAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(GuiManager::GetInstance().mTargetScreenAlpha, 0.0f);
}

TEST_F(GuiManagerTest, EscapeFollowsTheScreenFlow) {
    openMenu();
    GuiManager& gui = GuiManager::GetInstance();
    // Car screen: Escape asks to quit; "No" closes the question.
    gui.GetCurrentState()->escPressed();
    EXPECT_EQ(text("captionText"), "Exit Game?");
    EXPECT_TRUE(click("noButton"));
    EXPECT_FALSE(active("yesNoPanel"));
    EXPECT_EQ(current(), GuiState::ST_CARSELECT);
    EXPECT_FALSE(eng::Engine::quitRequested());

    // Road screen: Escape goes back to the cars.
    EXPECT_TRUE(click("SelectButton"));
    EXPECT_EQ(current(), GuiState::ST_ROADSELECT);
    gui.GetCurrentState()->escPressed();
    EXPECT_EQ(current(), GuiState::ST_CARSELECT);

    // Options opened from the roads return to the roads.
    EXPECT_TRUE(click("SelectButton"));
    EXPECT_TRUE(click("OptionsButton"));
    EXPECT_EQ(current(), GuiState::ST_OPTIONSMENU);
    EXPECT_TRUE(active("SettingsPanel"));
    gui.GetCurrentState()->escPressed();
    EXPECT_EQ(current(), GuiState::ST_ROADSELECT);
    EXPECT_TRUE(active("SelectRoadPanel"));
    EXPECT_FALSE(active("SettingsPanel"));

    // "Exit Game?" answered yes quits.
    gui.LoadState(GuiState::ST_CARSELECT, nullptr);
    EXPECT_TRUE(click("ExitButton"));
    EXPECT_TRUE(click("yesButton"));
    EXPECT_TRUE(eng::Engine::quitRequested());
}

}  // namespace
}  // namespace game::test
