// The car and road screens: browsing, buying with enough and too few credits,
// the traffic options with their bonus, the race request and the advert flow.
#include <vector>

#include "engine/core/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_rect.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/ui/car_select_state.h"
#include "game/ui/road_select_state.h"
#include "tests/game/ui/menu_test_support.h"

namespace game::test {
namespace {

// Each test starts on the car screen with the first car selected, as openMenu() leaves it.
class SelectScreensTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        openMenu();
    }
    // Asks for the state by type, not for the current one. The cast is unchecked and relies on
    // GetState() returning the class that belongs to the enum value.
    CarSelectState& car() {
        return *static_cast<CarSelectState*>(
            GuiManager::GetInstance().GetState(GuiState::ST_CARSELECT));
    }
    RoadSelectState& road() {
        return *static_cast<RoadSelectState*>(
            GuiManager::GetInstance().GetState(GuiState::ST_ROADSELECT));
    }
    // Like slider(), this needs an active object that carries the component, since neither lookup
    // is checked for null.
    static eng::Vec2 anchored(const std::string& name) {
        return obj(name)->getComponent<eng::ui::UiRect>()->anchoredPosition();
    }
    static float slider(const std::string& name) {
        return obj(name)->getComponent<eng::ui::Slider>()->value();
    }
    // Only steps forward; an index at or below the current one does nothing. A failed click leaves
    // the loop instead of repeating forever, but it returns from this helper only, so the calling
    // test goes on.
    void toCar(int index) {
        while (CarSelectState::carIndex < index) ASSERT_TRUE(click("nextButton"));
    }
};

TEST_F(SelectScreensTest, BrowsingCarsShowsRatingsLockAndPriceAndGlidesTheCamera) {
    // The first car has no predecessor and is owned from the start, hence no lock and no buy
    // button.
    EXPECT_FALSE(interactable("prevButton"));
    EXPECT_TRUE(interactable("nextButton"));
    EXPECT_TRUE(interactable("SelectButton"));
    EXPECT_FALSE(active("BuyButton"));
    EXPECT_FALSE(active("LockImage"));
    DataManager::Stats first = DataManager::GetInstance().getStats("6A3");
    // Ratings are scaled by 0.01 for the slider, so a rating of 80 would show as 0.8.
    EXPECT_FLOAT_EQ(slider("Stat1Slider"), first.acceleration * 0.01f);
    EXPECT_FLOAT_EQ(slider("Stat4Slider"), first.handling * 0.01f);

    // Car 2 is the first locked example: it cannot be selected, and the lock, the price and the
    // buy button appear together.
    toCar(2);
    EXPECT_FALSE(interactable("SelectButton"));
    EXPECT_TRUE(active("BuyButton"));
    EXPECT_TRUE(active("LockImage"));
    EXPECT_EQ(text("PriceText"), "5000");
    EXPECT_FLOAT_EQ(slider("Stat2Slider"),
                    DataManager::GetInstance().getStats("BTaxi").topspeed * 0.01f);

    // The camera glides towards car 2 (x = -40) instead of jumping.
    eng::Transform& cam = obj("showCamera")->transform();
    eng::Engine::runFrame(0.02f);
    // One short frame must leave the camera strictly between the two cars: 0 would mean that it
    // has not started, -40 that it jumped.
    float x = cam.localPosition().x;
    EXPECT_LT(x, 0.0f);
    EXPECT_GT(x, -40.0f);
    // The condition never holds, so this runs to its limit of 120 and gives the glide time to
    // settle.
    runUntil([&] { return false; }, 120);
    EXPECT_NEAR(cam.localPosition().x, -40.0f, 0.01f);

    // Eight more clicks lead from car 2 to car 10, the last one, where only the way back stays
    // open.
    toCar(10);
    EXPECT_FALSE(interactable("nextButton"));
    EXPECT_TRUE(interactable("prevButton"));
}

TEST_F(SelectScreensTest, BuyingACarWithEnoughCreditsUnlocksAndStoresIt) {
    // 6000 credits against a price of 5000 must leave 1000.
    DataManager::mMoney = 6000;
    toCar(2);
    ASSERT_TRUE(click("BuyButton"));
    EXPECT_EQ(text("captionText"), "Unlock vehicle for 5000 credits?");
    EXPECT_TRUE(active("noButton"));
    // With two buttons in the panel, "yes" moves left to x = -185; the notice without a "no"
    // centres it at 0.
    EXPECT_EQ(anchored("yesButton"), eng::Vec2(-185.0f, 20.0f));
    // Kept to show that the purchase is written to the stored preferences and not just held in
    // memory. Any change counts; the content is not examined.
    std::string before = eng::Prefs::getString(DataManager::kScoresKey, "");

    ASSERT_TRUE(click("yesButton"));
    EXPECT_FALSE(active("yesNoPanel"));
    EXPECT_EQ(DataManager::mMoney, 1000);
    EXPECT_EQ(text("MoneyText"), "1000");
    EXPECT_TRUE(DataManager::GetInstance().isVehicleAvailable(2));
    EXPECT_NE(eng::Prefs::getString(DataManager::kScoresKey, ""), before);
    // The car screen must refresh itself right after the purchase, without browsing away and back
    // or running a frame.
    EXPECT_TRUE(interactable("SelectButton"));
    EXPECT_FALSE(active("BuyButton"));
    EXPECT_FALSE(active("LockImage"));
    EXPECT_FALSE(active("PriceText"));
}

TEST_F(SelectScreensTest, TooFewCreditsGiveANoticeWhoseButtonOnlyCloses) {
    // One credit below the price of 5000, so the test sits right at the limit.
    DataManager::mMoney = 4999;
    toCar(2);
    ASSERT_TRUE(click("BuyButton"));
    EXPECT_EQ(text("captionText"), "Insufficient credits!");
    EXPECT_FALSE(active("noButton"));
    EXPECT_EQ(anchored("yesButton"), eng::Vec2(0.0f, 20.0f));
    ASSERT_TRUE(click("yesButton"));
    EXPECT_FALSE(active("yesNoPanel"));
    EXPECT_EQ(DataManager::mMoney, 4999);
    EXPECT_FALSE(DataManager::GetInstance().isVehicleAvailable(2));

    // The credits are checked again at the moment of the "yes".
    DataManager::mMoney = 6000;
    // 6000 credits are enough to bring up the question; the balance then falls to 100 while the
    // panel is still open, and "yes" must change neither balance nor lock.
    ASSERT_TRUE(click("BuyButton"));
    DataManager::mMoney = 100;
    ASSERT_TRUE(click("yesButton"));
    EXPECT_FALSE(DataManager::GetInstance().isVehicleAvailable(2));
    EXPECT_EQ(DataManager::mMoney, 100);
}

TEST_F(SelectScreensTest, MenuButtonsClickAudibly) {
    // Cleared first, so that a sound left over from start-up cannot satisfy the check.
    AudioPort::get().lastUiSound.clear();
    ASSERT_TRUE(click("nextButton"));
    EXPECT_EQ(AudioPort::get().lastUiSound, "Sounds/ui_click");
}

TEST_F(SelectScreensTest, RoadOptionsCycleAndSetTheBonusText) {
    ASSERT_TRUE(click("SelectButton"));
    // The starting choice on road 0, Normal density and Two-Way, is worth 20. The trailing space
    // belongs to the text.
    EXPECT_EQ(text("bonusText"), "%20 ");
    eng::SceneObject* density = obj("densityButton");
    eng::SceneObject* lane = obj("laneButton");
    // Both buttons have a child called "Text", so the label is read through its own button; a
    // search by name alone could not tell them apart.
    auto label = [](eng::SceneObject* b) {
        return b->findChild("Text")->getComponent<eng::ui::Text>()->text();
    };
    EXPECT_EQ(label(density), "Normal");
    EXPECT_EQ(label(lane), "Two-Way");

    // Three clicks make a full circle from Normal back to Normal, and each step must change the
    // label and the bonus together.
    const char* cycle[] = {"High", "Low", "Normal"};
    const char* bonus[] = {"%30 ", "%10 ", "%20 "};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(click("densityButton"));
        EXPECT_EQ(label(density), cycle[i]);
        EXPECT_EQ(text("bonusText"), bonus[i]);
    }
    ASSERT_TRUE(click("laneButton"));
    EXPECT_EQ(label(lane), "One-Way");
    ASSERT_TRUE(click("laneButton"));
    EXPECT_EQ(label(lane), "Two-Way");

    struct Case {
        int road, density, lanes, bonus;
    };
    // These rows write the indices directly, which reaches locked roads without buying them.
    // Nothing is clicked, so updateSelection() has to be called by hand. The bonus runs from 0 for
    // the lowest settings on road 0 to 100 on road 4.
    for (Case c : {Case{0, 0, 0, 0}, Case{2, 1, 1, 40}, Case{3, 2, 0, 60}, Case{4, 2, 1, 100}}) {
        RoadSelectState::roadIndex = c.road;
        road().trafficDensity = c.density;
        road().trafficTypeIndex = c.lanes;
        road().updateSelection();
        EXPECT_EQ(road().bonus, c.bonus) << c.road;
        EXPECT_EQ(text("bonusText"), "%" + std::to_string(c.bonus) + " ");
        // No frame has run since the selection changed, so the road camera has to be in place at
        // once, unlike the gliding car camera.
        EXPECT_EQ(obj("showCamera2")->transform().localPosition(),
                  RoadSelectState::cameraPosition(c.road));
    }
}

TEST_F(SelectScreensTest, StartPostsTheRaceRequest) {
    // Road 2 is locked by default and its start button disabled, so it is unlocked here without
    // going through a purchase.
    DataManager::GetInstance().setRoadState(2, true);
    DataManager::mController = 2;
    ASSERT_TRUE(click("SelectButton"));
    ASSERT_TRUE(click("nextButton"));
    ASSERT_TRUE(click("nextButton"));
    ASSERT_TRUE(click("StartButton"));
    EXPECT_FALSE(active("SelectRoadPanel"));
    // Read straight after the click, before a frame can act on the request.
    const LevelChangeInfo* r = LevelManager::GetInstance().GetPendingLevelChangeInfo();
    ASSERT_NE(r, nullptr);
    // Road index 2 becomes level number 3.
    EXPECT_EQ(r->levelName, "GameLevel03");
    EXPECT_EQ(r->carType, "6A3");
    EXPECT_EQ(r->timeLimit, 60);
    EXPECT_FLOAT_EQ(r->distanceLimit, 1000.0f);
    EXPECT_EQ(r->gameType, 0);
    EXPECT_EQ(r->contollerType, 2);
    EXPECT_EQ(r->aiCount, 1);
    EXPECT_TRUE(r->doubleWay);
    // The bonus for road 2 with Normal density and Two-Way is 40, passed on as the factor 1 + 40 /
    // 100.
    EXPECT_FLOAT_EQ(r->bonusRatio, 1.4f);
}

TEST_F(SelectScreensTest, BuyingARoadAndTheNoticeOverAnAffordableRoad) {
    // Enough for the price of 25000, which leaves 5000 after the purchase.
    DataManager::mMoney = 30000;
    ASSERT_TRUE(click("SelectButton"));
    ASSERT_TRUE(click("nextButton"));
    ASSERT_TRUE(click("nextButton"));
    EXPECT_FALSE(interactable("StartButton"));

    // The advert notice over a locked, affordable road buys nothing.
    CarSelectState::mAdShowState = true;
    ASSERT_TRUE(click("adButton"));
    EXPECT_EQ(text("captionText"), "You can retry after a race!");
    // The same "yesButton" answers purchase questions, advert questions and notices. Here the road
    // is both locked and affordable, so a handler that looked at nothing else would sell it.
    ASSERT_TRUE(click("yesButton"));
    EXPECT_FALSE(DataManager::GetInstance().isRoadAvailable(2));

    ASSERT_TRUE(click("BuyButton"));
    EXPECT_EQ(text("captionText"), "Unlock road for 25000 credits?");
    ASSERT_TRUE(click("yesButton"));
    EXPECT_EQ(DataManager::mMoney, 5000);
    EXPECT_TRUE(DataManager::GetInstance().isRoadAvailable(2));
    EXPECT_TRUE(interactable("StartButton"));
    EXPECT_FALSE(active("BuyButton"));
}

TEST_F(SelectScreensTest, AnAdvertDisablesTheButtonsAndARewardedOneAllowsNoSecond) {
    ASSERT_TRUE(click("adButton"));
    EXPECT_EQ(text("captionText"), "Watch a video for 2000 credits?");
    // The advert callbacks are called directly, so no real advert has to run and the "yes" of the
    // question is not clicked.
    car().AdShown(true);
    // The selection puts the arrows and "SelectButton" back; the rest stay off.
    for (const char* b : {"ExitButton", "OptionsButton", "adButton"})
        EXPECT_FALSE(interactable(b)) << b;
    EXPECT_FLOAT_EQ(audio.musicVolume, 0.0f);

    // The test adds the reward itself; AdFinished() is checked for showing the new balance and
    // restoring the music volume.
    DataManager::mMoney += 2000;
    car().AdFinished(true);
    EXPECT_EQ(text("MoneyText"), std::to_string(DataManager::mMoney));
    EXPECT_FLOAT_EQ(audio.musicVolume, DataManager::mMusicVolume);
    eng::Engine::runFrame(0.02f);  // the buttons come back on the next frame
    EXPECT_TRUE(interactable("OptionsButton"));
    // Switching the buttons back on must not override the selection's own rule: car 0 still has no
    // predecessor.
    EXPECT_FALSE(interactable("prevButton"));
    ASSERT_TRUE(click("adButton"));
    EXPECT_EQ(text("captionText"), "You can retry after a race!");
    EXPECT_FALSE(active("noButton"));
}

TEST_F(SelectScreensTest, MenuEntryResetsTheSelectionShownByTheCarScreen) {
    // Moves away from the defaults first, so that the reset of the car and the advert flag can be
    // seen.
    toCar(3);
    CarSelectState::mAdShowState = true;
    GuiManager::GetInstance().ResetMenuSelections();
    EXPECT_EQ(CarSelectState::carIndex, 0);
    EXPECT_EQ(RoadSelectState::roadIndex, 0);
    EXPECT_FALSE(CarSelectState::mAdShowState);
    EXPECT_TRUE(interactable("SelectButton"));
    EXPECT_FALSE(interactable("prevButton"));
    // Exact and without a frame in between: a reset places the camera directly at car 0, while
    // browsing lets it glide there.
    EXPECT_EQ(obj("showCamera")->transform().localPosition(), CarSelectState::cameraTarget(0));
}

TEST_F(SelectScreensTest, TheShowroomIsSeenThroughTheScreensCamera) {
    eng::Engine::runFrame(0.02f);
    ASSERT_NE(eng::Camera::main(), nullptr);
    EXPECT_EQ(eng::Camera::main()->sceneObject().name(), "showCamera");
    // Each screen has its own camera, so changing screens must also change the main one.
    ASSERT_TRUE(click("SelectButton"));
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(eng::Camera::main()->sceneObject().name(), "showCamera2");
    // Once the menu scene goes (its screen let go first, as on a level change),
    // the camera that survives scene loads is back.
    GuiManager::GetInstance().UnloadCurrentState();
    eng::SceneObject::destroy(obj("MenuLevelContent"));
    eng::Engine::runFrame(0.02f);
    ASSERT_NE(eng::Camera::main(), nullptr);
    EXPECT_EQ(eng::Camera::main()->sceneObject().name(), "Main Camera");
}

TEST_F(SelectScreensTest, TheMenuLayoutHasEveryObjectTheScreensLookUp) {
    eng::SceneObject* ui = obj("_menuUI");
    ASSERT_NE(ui, nullptr);
    struct Case {
        const char* below;
        std::vector<const char*> names;
    };
    // Names are grouped by the panel in which they are searched. "LockImage", "PriceText" and the
    // arrows exist in both selection panels, so a search from "_menuUI" could not show that each
    // panel has its own.
    const Case cases[] = {
        {"_menuUI",
         {"BackPanel", "MainPanel", "AboutPanel", "SelectCarPanel", "SelectRoadPanel",
          "SettingsPanel", "yesNoPanel", "PlusLogo", "adImage", "MoneyText", "adButton",
          "OptionsButton", "Stat1Slider", "Stat2Slider", "Stat3Slider", "Stat4Slider"}},
        {"SelectCarPanel",
         {"LockImage", "PriceText", "SelectButton", "ExitButton", "prevButton", "nextButton",
          "BuyButton"}},
        {"SelectRoadPanel",
         {"LockImage", "PriceText", "bonusText", "StartButton", "BackButton", "prevButton",
          "nextButton", "BuyButton", "densityButton", "laneButton"}},
        {"yesNoPanel", {"captionText", "yesButton", "noButton"}},
    };
    for (const Case& c : cases) {
        // FindChild() looks below its argument, so the root of the menu is used directly. It also
        // finds inactive objects, which lets hidden panels be checked.
        eng::SceneObject* root =
            std::string(c.below) == "_menuUI" ? ui : Utility::FindChild(ui, c.below);
        ASSERT_NE(root, nullptr) << c.below;
        for (const char* n : c.names)
            EXPECT_NE(Utility::FindChild(root, n), nullptr) << n << " below " << c.below;
    }
    // The nested panels are direct children, so the layout reset hides them.
    for (const char* n : {"MainPanel", "AboutPanel", "SettingsPanel", "yesNoPanel"})
        EXPECT_EQ(Utility::FindChild(ui, n)->parent(), ui) << n;
}

}  // namespace
}  // namespace game::test
