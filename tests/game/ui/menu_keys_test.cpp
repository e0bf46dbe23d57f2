// The car and road screens by keyboard: the answers a dialog starts on, Escape
// in a dialog, and Left / Right browsing while Tab still moves the focus.
#include "engine/core/engine.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/ui/navigation.h"
#include "game/core/data_manager.h"
#include "game/ui/car_select_state.h"
#include "game/ui/road_select_state.h"
#include "tests/game/ui/menu_test_support.h"

namespace game::test {
namespace {

class MenuKeysTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        eng::input::install();
        eng::input::reset();
        eng::ui::install();  // the UI system: pointers and keyboard navigation each frame
        openMenu();
    }
    void TearDown() override {
        MenuFixture::TearDown();
        eng::ui::shutdown();
        eng::input::reset();
        eng::input::shutdown();
    }
    static void tap(const char* key) {
        ASSERT_TRUE(eng::input::injectKeyDown(key)) << key;
        eng::Engine::runFrame(0.02f);
        eng::input::injectKeyUp(key);
        eng::Engine::runFrame(0.02f);
    }
    static eng::ui::Selectable* button(const std::string& name) {
        eng::SceneObject* o = obj(name);
        return o ? o->getComponent<eng::ui::Button>() : nullptr;
    }
};

TEST_F(MenuKeysTest, DestructiveQuestionsStartOnNoAndEscapeAnswersNo) {
    // Escape asks; Return on the answer it starts on is No.
    tap("Escape");
    ASSERT_TRUE(active("yesNoPanel"));
    EXPECT_EQ(text("captionText"), "Exit Game?");
    tap("Return");
    EXPECT_FALSE(active("yesNoPanel"));
    EXPECT_FALSE(eng::Engine::quitRequested());

    // Escape in the open question answers No, it does not ask again.
    tap("Escape");
    ASSERT_TRUE(active("yesNoPanel"));
    tap("Escape");
    EXPECT_FALSE(active("yesNoPanel"));
    EXPECT_FALSE(eng::Engine::quitRequested());
    EXPECT_EQ(current(), GuiState::ST_CARSELECT);

    // Spending credits starts on No too; watching a video (nothing lost) on Yes.
    DataManager::mMoney = 100000;
    tap("Right");
    tap("Right");
    ASSERT_TRUE(click("BuyButton"));
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(eng::ui::Navigation::focused(), button("noButton"));
    tap("Escape");
    EXPECT_FALSE(active("yesNoPanel"));
    EXPECT_FALSE(DataManager::GetInstance().isVehicleAvailable(2));
    ASSERT_TRUE(click("adButton"));
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(eng::ui::Navigation::focused(), button("yesButton"));

    // On the road screen Escape closes a dialog first and goes back only after.
    tap("Escape");
    tap("Left");
    tap("Left");
    ASSERT_TRUE(click("SelectButton"));
    ASSERT_TRUE(click("adButton"));
    tap("Escape");
    EXPECT_FALSE(active("yesNoPanel"));
    EXPECT_EQ(current(), GuiState::ST_ROADSELECT);
    tap("Escape");
    EXPECT_EQ(current(), GuiState::ST_CARSELECT);
}

TEST_F(MenuKeysTest, LeftAndRightBrowseCarsAndRoadsWhileTabMovesTheFocus) {
    tap("Right");
    EXPECT_EQ(CarSelectState::carIndex, 1);
    tap("Right");
    tap("Left");
    EXPECT_EQ(CarSelectState::carIndex, 1);
    tap("Left");
    tap("Left");  // the first car: nothing further left
    EXPECT_EQ(CarSelectState::carIndex, 0);

    tap("Tab");
    eng::ui::Selectable* first = eng::ui::Navigation::focused();
    ASSERT_NE(first, nullptr);
    tap("Tab");
    EXPECT_NE(eng::ui::Navigation::focused(), first);
    // Browsing leaves the focus where it is.
    eng::ui::Selectable* focus = eng::ui::Navigation::focused();
    tap("Right");
    EXPECT_EQ(CarSelectState::carIndex, 1);
    EXPECT_EQ(eng::ui::Navigation::focused(), focus);

    // In a dialog the arrows go between its answers instead.
    tap("Escape");
    ASSERT_TRUE(active("yesNoPanel"));
    EXPECT_EQ(eng::ui::Navigation::focused(), button("noButton"));
    tap("Left");
    EXPECT_EQ(CarSelectState::carIndex, 1);
    EXPECT_EQ(eng::ui::Navigation::focused(), button("yesButton"));
    tap("Escape");

    tap("Left");
    ASSERT_TRUE(click("SelectButton"));
    tap("Right");
    tap("Right");
    EXPECT_EQ(RoadSelectState::roadIndex, 2);
    tap("Left");
    EXPECT_EQ(RoadSelectState::roadIndex, 1);
}

}  // namespace
}  // namespace game::test
