/*
 * Follows a level change from the posted request to the built level, one frame at a time.
 * SetLevelChangeInfo only stores the request; the late update of that frame tears the old level
 * down and starts the scene load, and the next frame builds the new level from the stored info.
 * Tests post either between frames or from inside a frame through a Poster, and a RecordingState
 * notes what a screen sees on the way. Between the two frames there is no current level, so checks
 * made there expect null.
 */
#include <functional>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "game/core/game_level.h"
#include "game/core/menu_level.h"
#include "game_test_support.h"

namespace game::test {
namespace {

// Runs a hook in its update; survives scene loads.
class Poster : public eng::Component {
  public:
    std::function<void()> onUpdate;
    void update() override {
        if (onUpdate) onUpdate();
    }
};

// Notes the level name at each update and, when closed, how far the teardown had got. The test
// reads these fields after the switch, so it relies on GuiManager keeping a registered state alive
// after Deinit.
class RecordingState : public GuiState {
  public:
    explicit RecordingState(StateType t) : GuiState(t) {}
    void Update() override {
        levelsSeen.push_back(LevelManager::GetInstance().GetCurrentLevelName());
    }
    void Deinit() override {
        GuiState::Deinit();
        ++deinits;
        levelGoneAtDeinit = LevelManager::GetInstance().GetCurrentLevel() == nullptr;
        eng::SceneObject* content = eng::SceneObject::find("MenuLevelContent");
        // Content that is already gone and content only marked for destruction both count as torn
        // down.
        contentMarkedAtDeinit = !content || content->pendingDestroy();
    }
    std::vector<std::string> levelsSeen;
    int deinits = 0;
    bool levelGoneAtDeinit = false, contentMarkedAtDeinit = false;
};

// The time limit and car type differ between calls, so a test can tell from the built level which
// request it came from.
LevelChangeInfo race(int timeLimit, const char* car) {
    LevelChangeInfo i;
    i.levelName = "GameLevel01";
    i.carType = car;
    i.timeLimit = timeLimit;
    i.distanceLimit = 1000;
    i.contollerType = 2;
    i.aiCount = 1;
    i.bonusRatio = 1.2f;
    i.doubleWay = true;
    return i;
}

class LevelSwitchTest : public GameFixture {
  protected:
    Poster* makePoster() {
        eng::SceneObject* o = eng::SceneObject::create("Poster");
        // Keeps the object alive over the scene load, so the pointer the test holds stays valid.
        o->setDontDestroyOnLoad(true);
        return o->addComponent<Poster>();
    }
    RecordingState* installState() {
        auto s = std::make_unique<RecordingState>(GuiState::ST_CARSELECT);
        RecordingState* raw = s.get();
        GuiManager::GetInstance().RegisterState(std::move(s));
        // Makes the recorder the current screen, so it gets the updates and the Deinit of the next
        // level change.
        GuiManager::GetInstance().LoadState(GuiState::ST_CARSELECT, nullptr);
        return raw;
    }
};

TEST_F(LevelSwitchTest, StartUpLeadsToTheMenuAfterATenthOfASecond) {
    startGame(0.02f);
    LevelManager& lm = LevelManager::GetInstance();
    int frames = 0;
    // The loop stops at the first sign of a request. By then the load has started too, because
    // posting and late update fall in the same frame.
    while (!lm.GetPendingLevelChangeInfo() && !lm.IsLoading() && frames < 20) {
        eng::Engine::runFrame(0.02f);
        ++frames;
    }
    // 0.1 s of game time after the first frame (the fifth or, by rounding, the sixth
    // 0.02 s frame) the request is posted, and the same frame's late update starts the load.
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    EXPECT_TRUE(lm.IsLoading());
    EXPECT_EQ(lm.GetCurrentLevel(), nullptr);
    // The request stays readable while the scene loads and is cleared only once the level is
    // built.
    EXPECT_EQ(lm.GetPendingLevelChangeInfo()->levelName, "MenuLevel");
    eng::Engine::runFrame(0.02f);
    EXPECT_NE(lm.GetCurrentMenuLevel(), nullptr);
    EXPECT_FALSE(lm.IsLoading());
    EXPECT_EQ(lm.GetPendingLevelChangeInfo(), nullptr);
    EXPECT_EQ(lm.GetCurrentGameLevel(), nullptr);
    EXPECT_NE(lm.GetCurrentLevel()->GetLevelContent(), nullptr);
    EXPECT_EQ(CameraManager::GetInstance().mRequested, CameraController::CT_MENU);
    EXPECT_TRUE(audio.musicIgnoresListener);
    EXPECT_FLOAT_EQ(audio.musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(audio.listenerVolume, 0.75f);
    // The menu picks one of two clips at random, so either is accepted.
    EXPECT_TRUE(audio.musicClip == "music0" || audio.musicClip == "music1");
    EXPECT_FLOAT_EQ(GuiManager::GetInstance().mTargetScreenAlpha, 0.0f);
    EXPECT_FLOAT_EQ(GuiManager::GetInstance().mFadeSpeed, 2.0f);
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

TEST_F(LevelSwitchTest, RequestWaitsForTheEndOfTheFrameAndTearsDownInOrder) {
    startGame();
    ASSERT_TRUE(reachMenu());
    RecordingState* state = installState();
    Poster* poster = makePoster();
    eng::Engine::runFrame(0.02f);  // the poster starts

    std::string seenAfterPost;
    // Posting from an update puts the request in the middle of a frame. The name read right after
    // it shows that the call itself switches nothing. Clearing the hook limits this to a single
    // frame.
    poster->onUpdate = [&] {
        LevelManager::GetInstance().SetLevelChangeInfo(race(60, "BTaxi"));
        seenAfterPost = LevelManager::GetInstance().GetCurrentLevelName();
        poster->onUpdate = nullptr;
    };
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(seenAfterPost, "MenuLevel");
    // One frame was enough for the whole teardown, and the screen was closed after the level had
    // gone and its content had been marked.
    EXPECT_EQ(state->deinits, 1);
    EXPECT_TRUE(state->levelGoneAtDeinit);
    EXPECT_TRUE(state->contentMarkedAtDeinit);
    EXPECT_EQ(GuiManager::GetInstance().GetCurrentState(), nullptr);
    EXPECT_EQ(LevelManager::GetInstance().GetCurrentLevel(), nullptr);
    EXPECT_TRUE(LevelManager::GetInstance().IsLoading());
    EXPECT_FLOAT_EQ(audio.listenerVolume, 0.0f);  // the menu level let go of the listener

    eng::Engine::runFrame(0.02f);
    GameLevel* gl = LevelManager::GetInstance().GetCurrentGameLevel();
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->GetName(), "GameLevel01");
    EXPECT_EQ(gl->getCarType(), "BTaxi");
    // The full 60 s are still there, so the frame that builds the level uses up no race time.
    EXPECT_FLOAT_EQ(gl->getRemainTime(), 60.0f);
    EXPECT_EQ(gl->getControllerType(), 2);
    EXPECT_TRUE(gl->isDoubleWay());
    EXPECT_NE(gl->GetLevelContent(), nullptr);
    EXPECT_EQ(LevelManager::GetInstance().GetCurrentMenuLevel(), nullptr);
    // Every screen update of the posting frame still saw the menu.
    for (const std::string& name : state->levelsSeen) EXPECT_EQ(name, "MenuLevel");
}

TEST_F(LevelSwitchTest, SecondRequestInAFrameReplacesTheFirst) {
    startGame();
    ASSERT_TRUE(reachMenu());
    Poster* poster = makePoster();
    eng::Engine::runFrame(0.02f);
    poster->onUpdate = [&] {
        LevelChangeInfo garage;
        garage.levelName = "Garage";
        LevelManager::GetInstance().SetLevelChangeInfo(garage);
        // Same frame as the Garage request, so only this one is left when the late update looks.
        // Had the first one won, there would be no game level to check below.
        LevelManager::GetInstance().SetLevelChangeInfo(race(45, "4Van"));
        poster->onUpdate = nullptr;
    };
    // The first frame posts and starts the load, the second completes it.
    eng::Engine::runFrame(0.02f);
    eng::Engine::runFrame(0.02f);
    GameLevel* gl = LevelManager::GetInstance().GetCurrentGameLevel();
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->getCarType(), "4Van");
    EXPECT_FLOAT_EQ(gl->getRemainTime(), 45.0f);
}

TEST_F(LevelSwitchTest, RequestDuringLoadReachesTheBuiltLevelWithoutASecondLoad) {
    startGame();
    ASSERT_TRUE(reachMenu());
    LevelManager& lm = LevelManager::GetInstance();
    lm.SetLevelChangeInfo(race(60, "6A3"));
    eng::Engine::runFrame(0.02f);  // late update starts the load
    ASSERT_TRUE(lm.IsLoading());
    // Arrives after the load of the same scene has begun. The new info replaces the stored one, so
    // the level is built with 90 s and the second car instead of 60 s and the first.
    lm.SetLevelChangeInfo(race(90, "1Sport"));
    eng::Engine::runFrame(0.02f);
    ASSERT_NE(lm.GetCurrentGameLevel(), nullptr);
    EXPECT_EQ(lm.GetCurrentGameLevel()->getCarType(), "1Sport");
    EXPECT_FLOAT_EQ(lm.GetCurrentGameLevel()->getRemainTime(), 90.0f);
    EXPECT_EQ(lm.GetPendingLevelChangeInfo(), nullptr);
    // A request left over would start another load within these frames.
    for (int i = 0; i < 3; ++i) eng::Engine::runFrame(0.02f);
    EXPECT_EQ(lm.GetCurrentLevelName(), "GameLevel01");
    EXPECT_FALSE(eng::SceneManager::isLoading());
}

TEST_F(LevelSwitchTest, UnknownSceneNamesGiveNoLevelAndMissingScenesAreRefused) {
    startGame();
    ASSERT_TRUE(reachMenu());
    LevelManager& lm = LevelManager::GetInstance();
    LevelChangeInfo missing;
    missing.levelName = "NoSuchScene";
    lm.SetLevelChangeInfo(missing);
    eng::Engine::runFrame(0.02f);
    // A scene that cannot be loaded is turned down before the teardown, and the request is
    // dropped, so it is not tried again each frame and is logged just once.
    EXPECT_EQ(lm.GetCurrentLevelName(), "MenuLevel");  // the menu stays
    EXPECT_EQ(lm.GetPendingLevelChangeInfo(), nullptr);
    EXPECT_EQ(eng::Log::count("NoSuchScene"), 1);

    // This scene exists but has no level class: the load goes through, the menu level is gone and
    // nothing takes its place.
    LevelChangeInfo garage;
    garage.levelName = "Garage";
    lm.SetLevelChangeInfo(garage);
    eng::Engine::runFrame(0.02f);
    eng::Engine::runFrame(0.02f);
    EXPECT_EQ(eng::SceneManager::activeScene(), "Garage");
    EXPECT_EQ(lm.GetCurrentLevel(), nullptr);
    EXPECT_EQ(lm.GetCurrentLevelName(), "");
    EXPECT_FALSE(lm.IsLoading());
    eng::Engine::runFrame(0.02f);  // level calls do nothing without a level
}

TEST_F(LevelSwitchTest, OnlyLaterMenuEntriesShowTheInterstitial) {
    GameManager* gm = startGame();
    ASSERT_TRUE(reachMenu());
    // The list of ad calls grows over the whole test, so the counts below are totals since the
    // start and not per menu visit.
    auto count = [&](const std::string& call) {
        return std::count(gm->mAdCalls.begin(), gm->mAdCalls.end(), call);
    };
    EXPECT_EQ(count("ShowAd video"), 0);
    EXPECT_EQ(count("ShowBanner menu1 1"), 1);
    EXPECT_EQ(GameManager::RunCount, 1);

    LevelManager::GetInstance().SetLevelChangeInfo(race(60, "6A3"));
    ASSERT_TRUE(
        runUntil([] { return LevelManager::GetInstance().GetCurrentGameLevel() != nullptr; }));
    // Leaving the menu hides its banner once.
    EXPECT_EQ(count("ShowBanner menu1 0"), 1);

    LevelChangeInfo menu;
    menu.levelName = "MenuLevel";
    LevelManager::GetInstance().SetLevelChangeInfo(menu);
    // The request is only stored so far and the race is still the current level, so this really
    // waits for the second menu entry.
    ASSERT_TRUE(reachMenu());
    // RunCount goes from 1 to 2 with this entry, and only now does the video call appear.
    EXPECT_EQ(count("ShowAd video"), 1);
    EXPECT_EQ(count("ShowBanner menu1 1"), 2);
    EXPECT_EQ(GameManager::RunCount, 2);
}

}  // namespace
}  // namespace game::test
