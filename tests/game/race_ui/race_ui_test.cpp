// The race screen against the real race UI model, a real race level object and
// a real (not started) player car whose tallies the tests set directly.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"
#include "game/common/curve_source.h"
#include "game/common/utility.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/core/game_manager.h"
#include "game/core/level_manager.h"
#include "game/ui/in_game_state.h"
#include "game/ui/race_sprites.h"
#include "game/vehicles/player_car.h"
#include "game/world/entity_manager.h"

namespace game {
namespace {

using eng::Vec2;

// Fixture that puts together by hand what the race screen needs: the UI model, a GameManager, a
// player car and a level whose vehicle list holds that car. The manager and the car are disabled,
// so their values stay as a test sets them, and the screen moves on when a test calls
// state.Update(), mostly through ticks(), or one of its handlers. Some tests call TearDown() and
// SetUp() again halfway through, so the pair must work any number of times in a row.
class RaceUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        // The engine and resources are taken down before they are set up, so a test does not start
        // on objects or cached assets that an earlier one left in this process.
        eng::Engine::shutdown();
        eng::Resources::clear();
        eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR});
        eng::Engine::init();
        eng::input::install();
        eng::ui::install();
        eng::ui::setScreenSizeOverride({1280, 720});
        eng::input::setScreenSize(1280, 720);
        registerRaceSprites();
        DataManager::DestroyInstance();
        LevelManager::DestroyInstance();
        // The input fields are static and outlive any one car. Without the reset, a pedal or
        // steering value held at the end of one test would still be held in the next.
        PlayerCar::iup = PlayerCar::idown = PlayerCar::ileft = PlayerCar::iright = false;
        PlayerCar::isteer = 0.0f;

        auto model = eng::Resources::load<eng::Model>("UI/GameUI");
        ASSERT_TRUE(model);
        // The widgets have to be in the world before init() runs, because InitWith binds the
        // screen's fields to them.
        eng::instantiate(*model);
        eng::SceneObject* root = eng::SceneObject::create("Root");
        gm = root->addComponent<GameManager>();
        gm->setEnabled(false);  // the clock is set by hand
        car = eng::SceneObject::create("Car")->addComponent<PlayerCar>();
        car->setEnabled(false);
        // Full scale for the needle: SpeedAndNeedle sets curRpm to this same 6500 to reach the end
        // of the dial.
        car->maxRpm = 6500.0f;
        car->curRpm = 0.0f;

        level = std::make_unique<GameLevel>("GameLevel01");
        // The clock and its limit start equal, so the run is at its very beginning and the screen
        // opens with 01:00. The target of 1000 m is what the distance text and slider are measured
        // against.
        level->mGameTime = level->mGameTimeLimit = level->mGameTimeAdd = 60.0f;
        level->mGameTargetDistance = 1000.0f;
        level->mBonusRatio = 1.2f;
        level->mEntityManager = std::make_unique<EntityManager>();
        // The list holds a plain pointer. The car belongs to its scene object, which is why
        // TearDown() empties the list before it destroys the level.
        level->mEntityManager->mVehicles->push_back(car);
    }
    void TearDown() override {
        // The screen goes first, while the level, the car and the widgets it points to still
        // exist.
        state.Deinit();
        level->mEntityManager->mVehicles->clear();
        level.reset();
        eng::ui::EventSystem::reset();
        eng::ui::setScreenSizeOverride({0, 0});
        eng::Engine::shutdown();
        // The manager was a component in the world just shut down, so the static pointer to it is
        // cleared by hand before another test can read it.
        GameManager::mInstance = nullptr;
        LevelManager::DestroyInstance();
        DataManager::DestroyInstance();
        eng::Resources::clear();
    }

    // The controller type and the mirror setting are stored before InitWith, because the control
    // layout is chosen from them there. In these tests 0 is the buttons, 1 is tilt and 2 is the
    // wheel.
    void init(int controller = 0, int mirrored = 0) {
        level->mControllerType = controller;
        DataManager::mReversedCtrl = mirrored;
        state.InitWith(nullptr, level.get(), car);
    }
    // A finger touches the screen: touch becomes the input in use.
    static void touchTheScreen() {
        // Injected input is taken up by a frame, so the touch counts after runFrame. Id 77 keeps
        // this finger apart from pointers 0 to 2 that the tests press with.
        eng::input::injectTouchBegin(77, {5.0f, 5.0f});
        eng::input::injectTouchEnd(77, {5.0f, 5.0f});
        eng::Engine::runFrame(0.02f);
        eng::Engine::runFrame(0.02f);
    }
    // Plays the manager's part for one update: it sets which periodic ticks fired and the length
    // of this tick, then updates the screen. The flags are written anew on each call, so a tick
    // fires in just the update that asked for it. The countdowns run on the tick length, and the
    // default of 0 leaves them standing.
    void ticks(bool t1, bool t4, bool t10, float tick = 0.0f) {
        gm->mTick1Ticked = t1;
        gm->mTick4Ticked = t4;
        gm->mTick10Ticked = t10;
        gm->mTick = tick;
        state.Update();
    }
    // A widget that was not bound gives a readable mismatch in the failure message instead of a
    // null dereference.
    static std::string text(eng::ui::Text* t) { return t ? t->text() : "<missing>"; }
    static eng::ui::UiRect* rectOf(eng::Component* c) {
        return c->sceneObject().getComponent<eng::ui::UiRect>();
    }

    GameManager* gm = nullptr;
    PlayerCar* car = nullptr;
    std::unique_ptr<GameLevel> level;
    InGameState state;
};

TEST_F(RaceUiTest, EveryNamedObjectOfTheLayoutIsBound) {
    init();
    // The fields have different pointer types, so they are gathered as const void*. The index in a
    // failure message is the place in this list.
    std::vector<const void*> bound{
        state.mGamePanel,  state.mPausePanel,   state.mUpButton,     state.mDownButton,
        state.mLeftButton, state.mRightButton,  state.mPauseButton,  state.mResumeButton,
        state.mExitButton, state.mWheelImage,   state.mDirImage,     state.mIbreImage,
        state.mTimeBack,   state.mInfoBack,     state.mSpeedText,    state.mDistText,
        state.mTimeText,   state.mInfoText,     state.mDistSlider,   state.mTimeSlider,
        state.mResumeText, state.mDistanceText, state.mAvgSpeedText, state.mBustedText,
        state.mDriftText,  state.mFlyText,      state.mKillText,     state.mPenaltyText,
        state.mCheckText,  state.mScoreText,    state.mMoneyText,    state.mWheelTrans};
    for (size_t i = 0; i < bound.size(); ++i) EXPECT_NE(bound[i], nullptr) << "field " << i;
}

// InitWith writes the distance as "1000 m" and the first refresh rewrites it without the space, so
// both spellings are expected.
TEST_F(RaceUiTest, StartShowsTheStretchWithASpaceUntilTheFirstRefresh) {
    init();
    EXPECT_EQ(text(state.mDistText), "1000 m");
    EXPECT_EQ(text(state.mTimeText), "01:00");
    EXPECT_EQ(text(state.mInfoText), "");
    EXPECT_FALSE(state.mInfoBack->enabled());
    EXPECT_FALSE(state.mDirImage->enabled());
    EXPECT_FALSE(state.mPauseButton->interactable());
    EXPECT_TRUE(state.mGamePanel->activeSelf());
    EXPECT_FALSE(state.mPausePanel->activeSelf());
    EXPECT_TRUE(state.mResumeText->sceneObject().activeSelf());
    EXPECT_FLOAT_EQ(state.minWheelAngle, -180.0f);
    EXPECT_FLOAT_EQ(state.maxWheelAngle, 180.0f);

    // 1000 - 265.6 = 734.4 m are left, shown as 734, and 59.5 s shows as 00:59 because the
    // fraction is cut, not rounded. The slider holds the share already driven, 265.6 / 1000 =
    // 0.2656.
    car->distanceTraveled = 265.6f;
    level->mGameTime = 59.5f;
    ticks(false, true, false);
    EXPECT_EQ(text(state.mDistText), "734m");
    EXPECT_EQ(text(state.mTimeText), "00:59");
    EXPECT_NEAR(state.mDistSlider->value(), 0.2656f, 1e-5f);
    EXPECT_EQ(state.mDistText->alignment(), eng::ui::TextAnchor::MiddleRight);
    EXPECT_EQ(state.mTimeBack->color(), Utility::mColor);
}

TEST_F(RaceUiTest, SpeedAndNeedle) {
    init();
    // Reversing at 23.7 shows 23: the sign is dropped and the fraction cut.
    car->cspeed = -23.7f;
    car->curRpm = 6500.0f;
    state.takometerUpdate();
    EXPECT_EQ(text(state.mSpeedText), "23");
    // The needle turns clockwise as the revs rise, from 160 degrees at rest to -110 at maxRpm, a
    // sweep of 270 degrees.
    EXPECT_FLOAT_EQ(rectOf(state.mIbreImage)->rotation(), -110.0f);
    car->curRpm = 0.0f;
    state.takometerUpdate();
    EXPECT_FLOAT_EQ(rectOf(state.mIbreImage)->rotation(), 160.0f);
}

TEST_F(RaceUiTest, HalfWayAlignsTheDistanceTextLeft) {
    init();
    // Exactly half of the 1000 m target already counts as the second half. At 265.6 m, in the test
    // of the first refresh, the text is still aligned right.
    car->distanceTraveled = 500.0f;
    ticks(false, true, false);
    EXPECT_EQ(state.mDistText->alignment(), eng::ui::TextAnchor::MiddleLeft);
}

TEST_F(RaceUiTest, LastTenSecondsMoveTheClockToTheTopAndSilenceMessages) {
    init();
    // A drift that would normally raise a message. At 10.0 s, which already belongs to the last
    // ten seconds, the info line shows the clock instead, although the message tick fires too.
    car->currentDrift = 12.0f;
    level->mGameTime = 10.0f;
    ticks(false, true, true);
    EXPECT_EQ(text(state.mInfoText), "00:10");
    EXPECT_TRUE(state.mInfoBack->enabled());
    EXPECT_EQ(rectOf(state.mInfoBack)->anchorMin(), Vec2(0.5f, 1.0f));
    EXPECT_EQ(rectOf(state.mInfoBack)->anchoredPosition(), Vec2(0.0f, -50.0f));
    EXPECT_EQ(state.mTimeBack->color(), (eng::Color{1, 0, 0, 1}));

    // A turn arrow asked for in the last ten seconds is not shown, even for a valid code.
    state.setImageDir(2);
    EXPECT_FALSE(state.mDirImage->enabled());

    // Below zero the info line changes from the clock to the finish text and its background stays
    // on.
    level->mGameTime = -0.5f;
    ticks(false, true, true);
    EXPECT_EQ(text(state.mInfoText), "Finish!");
    EXPECT_TRUE(state.mInfoBack->enabled());
}

TEST_F(RaceUiTest, InfoMessagesFollowPriorityAndStayTenTicks) {
    init();
    // A casualty and a drift are live together and the casualty wins. The order tested here is
    // casualty, penalty, drift, fly.
    car->currentKills = 1;
    car->currentDrift = 40.0f;
    ticks(false, false, true);
    EXPECT_EQ(text(state.mInfoText), "Casualty +1");
    EXPECT_TRUE(state.mInfoBack->enabled());
    EXPECT_EQ(rectOf(state.mInfoBack)->anchoredPosition(), Vec2(145.0f, -120.0f));

    struct Case {
        int kills, penalty;
        float drift, fly;
        const char* text;
    };
    // Each case drops the message that won before and leaves lower ones live, so the next in order
    // must take over at once, without waiting for the old text to run out. In the last case a
    // drift of 0.5 is too small to report, so the flight wins, and 12.9 is cut to 12.
    for (const Case& c :
         {Case{0, 2, 40.0f, 3.0f, "Penalty +2"}, Case{0, 0, 40.7f, 3.0f, "Drift +40"},
          Case{0, 0, 0.5f, 12.9f, "Fly 12m"}}) {
        car->currentKills = c.kills;
        car->currentPenalty = c.penalty;
        car->currentDrift = c.drift;
        car->currentFly = c.fly;
        ticks(false, false, true);
        EXPECT_EQ(text(state.mInfoText), c.text);
    }
    car->currentFly = 0.0f;
    car->currentDrift = 0.0f;
    // With nothing new to report, the last message stays for ten more message ticks and the
    // eleventh clears both the text and its background.
    for (int i = 0; i < 10; ++i) {
        ticks(false, false, true);
        EXPECT_EQ(text(state.mInfoText), "Fly 12m") << "tick " << i;
    }
    ticks(false, false, true);
    EXPECT_EQ(text(state.mInfoText), "");
    EXPECT_FALSE(state.mInfoBack->enabled());
}

TEST_F(RaceUiTest, ArrowCodesPickTheirSprites) {
    init();
    const char* expected[] = {"Textures/left90", "Textures/right90", "Textures/noway",
                              "Textures/pass",   "Textures/left45",  "Textures/right45"};
    // Codes start at 1 and the array at 0, hence code - 1. Code 3, the no-way sign, is the one
    // that the wrong-way check sets by itself.
    for (int code = 1; code <= 6; ++code) {
        state.setImageDir(code);
        EXPECT_EQ(state.mDirState, code);
        EXPECT_TRUE(state.mDirImage->enabled());
        ASSERT_TRUE(state.mDirImage->sprite()) << code;
        EXPECT_EQ(state.mDirImage->sprite()->path(), expected[code - 1]);
        // Loading the texture by the same path shows that the sprite names a picture that is
        // really among the assets, and not just the expected string.
        auto tex = eng::Resources::load<eng::Texture>(expected[code - 1]);
        ASSERT_TRUE(tex);
        EXPECT_GT(tex->width(), 0);
    }
    state.setImageDir(0);
    EXPECT_FALSE(state.mDirImage->enabled());
    // 0 and 7 are the neighbours of the valid range 1 to 6. Both give null and do not read past
    // the table.
    EXPECT_EQ(InGameState::arrowSprite(0), nullptr);
    EXPECT_EQ(InGameState::arrowSprite(7), nullptr);
}

TEST_F(RaceUiTest, WrongWaySignComesAndGoesWithTheOncePerSecondCheck) {
    // The car's own isInversed(): its heading against the road block's direction.
    car->mRoadDir = {0.0f, 0.0f, 1.0f};
    // Turns the car about the vertical axis. 0 degrees looks along mRoadDir, so the angle is how
    // far the car points away from the road's direction.
    auto face = [&](float deg) {
        car->transform().setRotation(glm::angleAxis(glm::radians(deg), eng::vec3::up));
    };
    init();
    // The check must take away its own sign and leave others alone: code 1 is a turn arrow, and a
    // once-per-second tick with the car facing the right way leaves it standing.
    state.setImageDir(1);
    ticks(true, false, false);  // not inversed: a turn arrow stays
    EXPECT_EQ(state.mDirState, 1);
    EXPECT_TRUE(state.mDirImage->enabled());

    face(90.0f);  // across the road is not the wrong way
    ticks(true, false, false);
    EXPECT_EQ(state.mDirState, 1);
    face(180.0f);
    ticks(true, false, false);
    // The wrong-way sign takes the place of the turn arrow, and the arrow does not return when the
    // sign goes: the state ends at 0.
    EXPECT_EQ(state.mDirState, 3);
    EXPECT_TRUE(state.mDirImage->enabled());
    face(10.0f);
    ticks(false, false, false);
    EXPECT_EQ(state.mDirState, 3);  // only the once-per-second tick clears it
    ticks(true, false, false);
    EXPECT_EQ(state.mDirState, 0);
    EXPECT_FALSE(state.mDirImage->enabled());

    // The last ten seconds hide this sign as they hide the turn arrows, although 170 degrees is
    // the wrong way.
    level->mGameTime = 8.0f;
    face(170.0f);
    ticks(true, false, false);
    EXPECT_FALSE(state.mDirImage->enabled());
}

// Point on a circle about the wheel's centre at `deg` degrees.
Vec2 around(const InGameState& s, float deg, float r = 80.0f) {
    // Turns are measured about this pivot, so points placed around it give exact angles. Screen y
    // grows upwards, which makes growing angles counter-clockwise.
    Vec2 c = s.mWheelTrans->screenPivot();
    float a = glm::radians(deg);
    return c + Vec2(std::cos(a), std::sin(a)) * r;
}

TEST_F(RaceUiTest, WheelFollowsTheFingerAcrossTheSeamAndStopsAtItsLimits) {
    init(2);
    state.onWheel(InGameState::kWheelDown, around(state, 30.0f));
    // A position carries no whole turns: 30 + 358 = 388 degrees is the same point as 28, so the
    // wheel must read the short way round, -2, and not +358.
    state.onWheel(InGameState::kWheelDrag, around(state, 30.0f + 358.0f));
    EXPECT_NEAR(state.mCumulativeRotation, -2.0f, 1e-3f);
    state.onWheel(InGameState::kWheelDrag, around(state, 30.0f + 2.0f));
    EXPECT_NEAR(state.mCumulativeRotation, 2.0f, 1e-3f);  // +4, not -356

    // Two full turns counter-clockwise in 30 degree steps end at the limit.
    for (int k = 2; k <= 24; ++k)
        state.onWheel(InGameState::kWheelDrag, around(state, 30.0f + 30.0f * k));
    // The first step of the loop goes from 32 to 90 degrees and the other 22 are 30 each, all
    // below half a turn, so their direction is clear. Without a limit the sum would be 2 + 58 +
    // 660 = 720.
    EXPECT_FLOAT_EQ(state.mCumulativeRotation, 180.0f);
    // What was turned beyond the limit is not kept: 10 degrees back from 180 gives 170 straight
    // away, where a stored 720 would first need 540 degrees of turning back.
    state.onWheel(InGameState::kWheelDrag, around(state, 30.0f + 30.0f * 24 - 10.0f));
    EXPECT_NEAR(state.mCumulativeRotation, 170.0f, 1e-3f);  // back at once
}

TEST_F(RaceUiTest, ReleasedWheelReturnsToCentreInAQuarterSecond) {
    init(2);
    state.onWheel(InGameState::kWheelDown, around(state, 0.0f));
    state.onWheel(InGameState::kWheelDrag, around(state, 90.0f));
    ASSERT_NEAR(state.mCumulativeRotation, 90.0f, 1e-3f);
    // wheelUpdate() works with the time of the last frame, so each call follows a runFrame.
    eng::Engine::runFrame(0.05f);
    state.wheelUpdate();
    // 90 of 180 degrees is half lock, and counter-clockwise steers left, which is negative.
    EXPECT_NEAR(PlayerCar::isteer, -0.5f, 1e-4f);
    state.onWheel(InGameState::kWheelUp, around(state, 90.0f));
    std::vector<float> steer;
    for (int i = 0; i < 5; ++i) {
        eng::Engine::runFrame(0.05f);
        state.wheelUpdate();
        steer.push_back(PlayerCar::isteer);
    }
    // The way back is linear: five frames of 0.05 s make 0.25 s, and the steering goes -0.4, -0.3,
    // -0.2, -0.1, 0.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(steer[i], -0.5f * (1.0f - 0.2f * (i + 1)), 1e-4f) << i;
    EXPECT_FLOAT_EQ(state.mCumulativeRotation, 0.0f);
}

TEST_F(RaceUiTest, WheelTakesRoutedPointersAndIgnoresASecondFinger) {
    init(2);
    using eng::ui::PointerInput;
    Vec2 c = state.mWheelTrans->screenPivot();
    // Each process() call gets the complete set of pointers that are down. A finger missing from
    // the next call counts as lifted.
    eng::ui::EventSystem::process({PointerInput{0, c + Vec2(80, 0), true}});
    eng::ui::EventSystem::process(
        {PointerInput{0, c + Vec2(0, 80), true}, PointerInput{1, c + Vec2(-60, 10), true}});
    EXPECT_TRUE(state.mWheelDown);
    // Finger 0 moved from 0 to 90 degrees about the pivot. Finger 1 landed on the wheel in the
    // same call and adds nothing.
    EXPECT_NEAR(state.mCumulativeRotation, 90.0f, 1e-3f);
    eng::ui::EventSystem::process({PointerInput{1, c + Vec2(-60, 10), true}});  // finger 0 lifts
    // The wheel is let go together with the finger that grabbed it and does not pass to finger 1,
    // which is still resting on it.
    EXPECT_FALSE(state.mWheelDown);
    EXPECT_FALSE(PlayerCar::ileft || PlayerCar::iright);
}

TEST_F(RaceUiTest, ButtonsWorkWithSeveralFingersAtOnce) {
    // With controller 0 the buttons are shown once touch is the input in use. Without this the
    // desktop layout would be chosen and there would be nothing to press.
    touchTheScreen();
    init(0);
    using eng::ui::PointerInput;
    Vec2 up = state.mUpButton->sceneObject().getComponent<eng::ui::UiRect>()->screenRect().center();
    Vec2 left =
        state.mLeftButton->sceneObject().getComponent<eng::ui::UiRect>()->screenRect().center();
    eng::ui::EventSystem::process({PointerInput{0, up, true}, PointerInput{1, left, true}});
    EXPECT_TRUE(PlayerCar::iup);
    EXPECT_TRUE(PlayerCar::ileft);
    eng::ui::EventSystem::process(
        {PointerInput{0, up, true}, PointerInput{1, left, true}, PointerInput{2, up, true}});
    eng::ui::EventSystem::process(
        {PointerInput{2, up, true}});  // fingers 0 and 1 lift, 2 still holds the pedal
    // A button stays pressed until its last finger leaves, so the lifting of finger 0 must not
    // release the pedal that finger 2 is holding.
    EXPECT_TRUE(PlayerCar::iup);
    EXPECT_FALSE(PlayerCar::ileft);
    eng::ui::EventSystem::process({});
    EXPECT_FALSE(PlayerCar::iup);
    EXPECT_FLOAT_EQ(PlayerCar::isteer, 0.0f);
}

TEST_F(RaceUiTest, TiltMapsTheSidewaysReadingThroughTheCurve) {
    init(1);
    auto* curves = gm->sceneObject().addComponent<CurveSource>();
    // Between the two keys the curve rises by 1.8 per unit: a reading of 0.25 gives 0.1 + 0.25 *
    // 1.8 = 0.55. The curve sees the size of the tilt and the sign is put back afterwards, so
    // -0.25 gives -0.55. A reading of 0 counts as positive, and 0.9 lies past the last key and
    // gives 1.
    curves->mGyroCurve = Curve({{0.0f, 0.1f}, {0.5f, 1.0f}});
    gm->mCurveSource = curves;
    struct Case {
        float x, steer;
    };
    // Middle sensitivity: factor 1.
    for (const Case& c :
         {Case{0.0f, 0.1f}, Case{-0.25f, -0.55f}, Case{0.25f, 0.55f}, Case{-0.9f, -1.0f}}) {
        eng::input::injectAcceleration({c.x, -1.0f, 0.0f});
        eng::Engine::runFrame(0.02f);
        state.gyroUpdate();
        EXPECT_NEAR(PlayerCar::isteer, c.steer, 1e-4f) << c.x;
    }
    DataManager::mSensivity = 0.0f;  // the lowest setting doubles the tilt's effect
    eng::input::injectAcceleration({0.1f, -1.0f, 0.0f});
    eng::Engine::runFrame(0.02f);
    state.gyroUpdate();
    // 0.1 is a fifth of the way to the key at 0.5, so the curve gives 0.1 + 0.9 * 0.2 = 0.28. The
    // sensitivity factor multiplies that result, not the reading.
    EXPECT_NEAR(PlayerCar::isteer, (0.1f + 0.9f * 0.2f) * DataManager::getSensivity(false), 1e-4f);
}

// Positions are offsets from the bottom corner a control is anchored to: a positive x counts from
// the left edge, a negative one from the right. Mirroring moves the controls to the other side but
// keeps left to the left of right: 100 and 280 become -280 and -100.
TEST_F(RaceUiTest, ControlLayoutsNormalAndMirrored) {
    struct Case {
        int controller, mirrored;
        Vec2 left, right, up, down, wheel;  // (999, 999): hidden
        Vec2 downAnchor;
    };
    // A marker for a hidden control; no row uses it as a real position.
    const Vec2 H(999, 999);
    const Case cases[] = {
        {0, 0, {100, 100}, {280, 100}, {-100, 100}, {-280, 100}, H, {1, 0}},
        {0, 1, {-280, 100}, {-100, 100}, {280, 100}, {100, 100}, H, {0, 0}},
        {1, 0, H, H, {-100, 100}, {100, 100}, H, {0, 0}},
        {1, 1, H, H, {100, 100}, {-100, 100}, H, {1, 0}},
        {2, 0, H, H, {-100, 100}, {-280, 100}, {175, 150}, {1, 0}},
        {2, 1, H, H, {280, 100}, {100, 100}, {-175, 150}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("controller " + std::to_string(c.controller) + " mirrored " +
                     std::to_string(c.mirrored));
        // The test framework has already run SetUp() once, so each row tears down first and then
        // builds anew. The layout moves the widgets themselves, and a row must not start from the
        // positions of the row before. The framework's own TearDown() ends the last row.
        TearDown();
        SetUp();
        init(c.controller, c.mirrored);
        auto check = [&](eng::Component* comp, Vec2 want) {
            if (want == H) {
                // activeSelf() reads the control's own switch and not its parents'. The first two
                // rows rely on that: no touch was made there, so the layout in use is the desktop
                // one.
                EXPECT_FALSE(comp->sceneObject().activeSelf());
                return;
            }
            EXPECT_TRUE(comp->sceneObject().activeSelf());
            EXPECT_EQ(rectOf(comp)->anchoredPosition(), want);
        };
        check(state.mLeftButton, c.left);
        check(state.mRightButton, c.right);
        check(state.mUpButton, c.up);
        check(state.mDownButton, c.down);
        check(state.mWheelImage, c.wheel);
        EXPECT_EQ(rectOf(state.mDownButton)->anchorMin(), c.downAnchor);
        if (c.mirrored) {
            EXPECT_EQ(rectOf(state.mUpButton)->anchorMin(), Vec2(0, 0));
            EXPECT_EQ(rectOf(state.mLeftButton)->anchorMin(), Vec2(1, 0));
        }
        // On screen: every shown control lies inside the 1280x720 screen and is at least 57 px.
        for (eng::Component* comp :
             std::vector<eng::Component*>{state.mLeftButton, state.mRightButton, state.mUpButton,
                                          state.mDownButton, state.mWheelImage}) {
            if (!comp->sceneObject().activeSelf()) continue;
            eng::Rect r = rectOf(comp)->screenRect();
            EXPECT_GE(r.x, 0.0f);
            EXPECT_LE(r.x + r.w, 1280.0f);
            EXPECT_GE(std::min(r.w, r.h), 57.0f);
        }
    }
}

TEST_F(RaceUiTest, CountdownTextsRoundHalvesToEven) {
    struct Case {
        float t;
        const char* text;
    };
    // A half goes to the even neighbour: 2.5 shows 2 and 1.5 also shows 2, while 0.5 goes to 0,
    // which is written as GO!. The values just beside each half show which side they fall on.
    for (const Case& c :
         {Case{3.1f, "3"}, Case{2.51f, "3"}, Case{2.5f, "2"}, Case{1.5f, "2"}, Case{1.49f, "1"},
          Case{0.51f, "1"}, Case{0.5f, "GO!"}, Case{-0.01f, "GO!"}})
        EXPECT_EQ(InGameState::countdownText(c.t), c.text) << c.t;
}

TEST_F(RaceUiTest, PauseThenResumeCountsDownInRealTime) {
    init();
    // The starting countdown ends and makes the pause button live.
    for (int i = 0; i < 64; ++i) ticks(false, false, false, 0.05f);
    // 64 ticks of 0.05 s are 3.2 s, just more than the 3.15 s that the countdown starts from.
    EXPECT_FALSE(state.mResumeText->sceneObject().activeSelf());
    EXPECT_TRUE(state.mPauseButton->interactable());

    state.onButton(InGameState::kPause);
    EXPECT_TRUE(gm->IsPaused());
    // Scaled time now stands still, so the countdown after a resume has to run on the manager's
    // tick, which ticks() sets directly.
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_FALSE(state.mGamePanel->activeSelf());
    EXPECT_TRUE(state.mPausePanel->activeSelf());
    EXPECT_TRUE(state.mResumeButton->interactable());

    state.escPressed();  // acts as Resume
    EXPECT_FALSE(state.mPausePanel->activeSelf());
    EXPECT_FLOAT_EQ(state.mResumeTime, 3.15f);
    state.escPressed();  // during the countdown: nothing
    EXPECT_FALSE(state.mPausePanel->activeSelf());
    EXPECT_FLOAT_EQ(state.mResumeTime, 3.15f);

    std::vector<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        ticks(false, false, false, 0.05f);
        // Notes a text only when it changes, so the list holds the order of the texts and not one
        // entry per tick.
        if (seen.empty() || seen.back() != state.mResumeText->text())
            seen.push_back(state.mResumeText->text());
        // 3.15 s takes 63 ticks of 0.05 s. After the first 62 about 0.05 s is left and the race
        // must still be paused. The 63rd lands on zero, where float rounding decides, so it is
        // left unchecked, and the 64th is surely past it.
        if (i < 62) {
            EXPECT_TRUE(gm->IsPaused()) << i;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    EXPECT_FALSE(gm->IsPaused());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_TRUE(state.mGamePanel->activeSelf());
    EXPECT_FALSE(state.mResumeText->sceneObject().activeSelf());
}

TEST_F(RaceUiTest, ApplicationPauseDuringTheCountdownReopensThePanel) {
    init();
    state.setPause(true);
    state.setPause(false);
    // The countdown is now under way with about 2.15 s left, so the pause that follows interrupts
    // it and does not come before it.
    ticks(false, false, false, 1.0f);
    state.SetPaused(true);
    EXPECT_TRUE(state.mPausePanel->activeSelf());
    // The interrupted countdown is dropped and not kept for later, so it cannot run out behind the
    // reopened panel and start the race.
    EXPECT_FLOAT_EQ(state.mResumeTime, 0.0f);
    EXPECT_FALSE(state.mResumeText->sceneObject().activeSelf());
    state.SetPaused(false);  // returning waits for the player
    EXPECT_TRUE(state.mPausePanel->activeSelf());
    EXPECT_TRUE(gm->IsPaused());
}

TEST_F(RaceUiTest, EndedRunOnlyLeavesThroughExit) {
    init();
    // With the clock at extraTime the run counts as ended. The same panel then serves as the
    // results, and both ways back, Escape and setPause(false), leave it open with no countdown
    // started.
    level->mGameTime = GameLevel::extraTime;
    state.setPause(true);
    EXPECT_FALSE(state.mResumeButton->interactable());
    state.escPressed();
    state.setPause(false);
    EXPECT_TRUE(state.mPausePanel->activeSelf());
    EXPECT_FLOAT_EQ(state.mResumeTime, 0.0f);
}

TEST_F(RaceUiTest, ResultLinesUseTheirFormats) {
    init();
    // Finished and running tallies are added up: 2000 + 345.6 = 2345.6 m shows as 2.3 km, and over
    // 100 s that is 23.456 m/s, or 84.4 km/h. The drift of 20.9 still in progress counts as well:
    // 100 + 20.9 shows as +120.
    car->totalDistanceTraveled = 2000.0f;
    car->distanceTraveled = 345.6f;
    car->bustedCars = 3;
    car->currentDrift = 20.9f;
    car->totalDrift = 100;
    car->totalFly = 50;
    car->totalKills = 1;
    car->totalPenalty = 4;
    car->checkpointCt = 2;
    level->mTotalTime = 100.0f;
    state.setPause(true);
    EXPECT_EQ(text(state.mDistanceText), "2.3 km");
    EXPECT_EQ(text(state.mAvgSpeedText), "84.4 kmh");
    EXPECT_EQ(text(state.mBustedText), "+3");
    EXPECT_EQ(text(state.mDriftText), "+120");
    // The flight tally is shown at a fifth of its value: 50 becomes +10.
    EXPECT_EQ(text(state.mFlyText), "+10");
    EXPECT_EQ(text(state.mKillText), "1 x -50");
    EXPECT_EQ(text(state.mPenaltyText), "-4");
    EXPECT_EQ(text(state.mCheckText), "2 x +50");
    int score = car->getScore();
    // The bonus ratio of 1.2 is written as the percentage above 1. The score comes from the car
    // itself, so this line checks the format and not the scoring formula.
    EXPECT_EQ(text(state.mScoreText), std::to_string(score) + " +%20");
    EXPECT_EQ(text(state.mMoneyText), std::to_string(level->getMoneyEarned()));
    EXPECT_GT(level->getMoneyEarned(), 0);
}

TEST_F(RaceUiTest, AverageSpeedBeforeAnyRunTimeIsZero) {
    init();
    // Some distance with no time on the clock: a plain division would give infinity, but the panel
    // must show zero.
    car->distanceTraveled = 12.0f;
    level->mTotalTime = 0.0f;
    level->mBonusRatio = 1.0f;
    state.setPause(true);
    EXPECT_EQ(text(state.mAvgSpeedText), "0.0 kmh");
    EXPECT_EQ(text(state.mScoreText), std::to_string(car->getScore()) + " +%0");
}

TEST_F(RaceUiTest, ExitUnpausesAndPaysTheShownCreditsWhenTheLevelGoes) {
    init();
    car->totalDistanceTraveled = 3000.0f;
    car->checkpointCt = 2;
    // The data manager is created before the balance is set, so that its creation cannot replace
    // the 500.
    DataManager::GetInstance();
    DataManager::mMoney = 500;
    state.setPause(true);
    std::string shown = text(state.mMoneyText);
    state.onButton(InGameState::kExit);
    EXPECT_FALSE(gm->IsPaused());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    // Exit does not switch the level by itself. It leaves a request with the level manager and the
    // credits are not paid yet.
    const LevelChangeInfo* pending = LevelManager::GetInstance().GetPendingLevelChangeInfo();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->levelName, "MenuLevel");
    // What the level switch does with the race level on its way out.
    level->saveScores();
    EXPECT_EQ(std::to_string(DataManager::mMoney - 500), shown);
    // The text on the panel, the change in the balance and the formula must all agree, so the
    // player is paid exactly what was shown.
    EXPECT_EQ(shown,
              std::to_string(GameLevel::moneyFor(1.2f, car->getScore(), car->getPenaltyScore())));
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST_F(RaceUiTest, ReturnKeyPressesThePanelsLiveButton) {
    init();
    state.setPause(true);
    eng::input::injectKeyDown("Return");
    // The frame turns the injected key into a press that the following Update can see.
    eng::Engine::runFrame(0.02f);
    ticks(false, false, false, 0.02f);
    EXPECT_FALSE(state.mPausePanel->activeSelf());  // resumed: the countdown runs
    // The 3.15 s countdown has lost a single tick of 0.02 s.
    EXPECT_GT(state.mResumeTime, 3.0f);
    // The key is let go in a frame of its own, so that the second Return below is a new press and
    // not the first one still held.
    eng::input::injectKeyUp("Return");
    eng::Engine::runFrame(0.02f);

    level->mGameTime = GameLevel::extraTime;
    state.setPause(true);
    eng::input::injectKeyDown("Return");
    eng::Engine::runFrame(0.02f);
    ticks(false, false, false, 0.02f);
    const LevelChangeInfo* pending = LevelManager::GetInstance().GetPendingLevelChangeInfo();
    ASSERT_NE(pending, nullptr);  // the results leave through Exit
    EXPECT_EQ(pending->levelName, "MenuLevel");
}

TEST_F(RaceUiTest, HudLayoutFollowsTheInputInUse) {
    using Layout = InGameState::HudLayout;
    using eng::InputDevice;
    struct Case {
        int controller;
        InputDevice last;
        Layout want;
    };
    // The last device used matters for controller 0 only; tilt and the wheel get the touch layout
    // even after a key press or before any input.
    for (const Case& c :
         {Case{0, InputDevice::None, Layout::Desktop},
          Case{0, InputDevice::Keyboard, Layout::Desktop},
          Case{0, InputDevice::Gamepad, Layout::Desktop},
          Case{0, InputDevice::Touch, Layout::Touch}, Case{1, InputDevice::Keyboard, Layout::Touch},
          Case{2, InputDevice::None, Layout::Touch}})
        EXPECT_EQ(InGameState::layoutFor(c.controller, c.last), c.want)
            << c.controller << " " << int(c.last);

    // Static, so it lasts from one run to the next and SetUp() does not reset it. An earlier test
    // may have used the hints up.
    InGameState::sKeyHintsShown = false;
    init(0);
    eng::SceneObject* touch = Utility::FindChild(state.mGamePanel, "TouchControls");
    eng::SceneObject* hints = Utility::FindChild(state.mGamePanel, "KeyHints");
    eng::ui::UiRect* dial =
        Utility::FindChild(state.mGamePanel, "Tachometer")->getComponent<eng::ui::UiRect>();
    ASSERT_TRUE(touch && hints && dial);
    // A desktop: no touch controls, the dial small in the bottom-right corner, key hints at the
    // first run.
    EXPECT_EQ(state.hudLayout(), Layout::Desktop);
    EXPECT_FALSE(touch->activeSelf());
    EXPECT_TRUE(hints->activeSelf());
    EXPECT_EQ(dial->anchorMin(), Vec2(1, 0));
    EXPECT_LT(dial->sizeDelta().x, 220.0f);
    EXPECT_NE(text(Utility::FindChild(hints, "PedalHintText")->getComponent<eng::ui::Text>())
                  .find("Up / W"),
              std::string::npos);

    // A touch brings the touch layout back as the layout had it; a key press goes back to the
    // desktop one.
    touchTheScreen();
    // The layout changes in the screen's Update, not at the moment of the touch.
    ticks(false, false, false);
    EXPECT_EQ(state.hudLayout(), Layout::Touch);
    EXPECT_TRUE(touch->activeSelf());
    EXPECT_FALSE(hints->activeSelf());
    // The desktop layout had moved and shrunk the dial. Going back must restore its anchor,
    // position and size, and not only switch the touch controls on.
    EXPECT_EQ(dial->anchorMin(), Vec2(0.5f, 0));
    EXPECT_EQ(dial->anchoredPosition(), Vec2(0, 120));
    EXPECT_EQ(dial->sizeDelta(), Vec2(220, 220));
    EXPECT_EQ(rectOf(state.mUpButton)->anchoredPosition(), Vec2(-100, 100));
    eng::input::injectKeyDown("Space");
    eng::Engine::runFrame(0.02f);
    ticks(false, false, false);
    EXPECT_EQ(state.hudLayout(), Layout::Desktop);
    EXPECT_FALSE(touch->activeSelf());
    eng::input::injectKeyUp("Space");

    // The hints go after a few seconds of driving and do not come back in the next run.
    state.mResumeTime = 0.0f;
    // The limit of 600 frames, 30 s of game time, keeps the test from hanging if the hints stay.
    // The time has to come from runFrame, since ticks() passes a tick of 0 here.
    for (int i = 0; i < 600 && hints->activeSelf(); ++i) {
        eng::Engine::runFrame(0.05f);
        ticks(false, false, false);
    }
    EXPECT_FALSE(hints->activeSelf());
    // The screen is started again without SetUp(), as a second run in the same session would be,
    // so the static flag still holds.
    state.Deinit();
    init(0);
    EXPECT_FALSE(Utility::FindChild(state.mGamePanel, "KeyHints")->activeSelf());

    // The wheel is a touch control: it keeps the touch layout whatever the keyboard does.
    TearDown();
    SetUp();
    eng::input::injectKeyDown("Space");
    eng::Engine::runFrame(0.02f);
    init(2);
    EXPECT_EQ(state.hudLayout(), Layout::Touch);
    EXPECT_TRUE(state.mWheelImage->sceneObject().activeInHierarchy());
}

TEST_F(RaceUiTest, RetryOnTheResultsAsksForTheSameRaceAgain) {
    // These values differ from the level that SetUp() builds, such as GameLevel03 against
    // GameLevel01 and 1.4 against 1.2. A match at the end can therefore come only from the stored
    // request.
    LevelChangeInfo request;
    request.levelName = "GameLevel03";
    request.carType = "BTaxi";
    request.timeLimit = 60;
    request.distanceLimit = 1000.0f;
    request.bonusRatio = 1.4f;
    request.doubleWay = true;
    request.aiCount = 2;
    level->mRequest = request;
    init();
    eng::SceneObject* retry = Utility::FindChild(state.mPausePanel, "RetryButton");
    ASSERT_NE(retry, nullptr);
    state.setPause(true);
    EXPECT_FALSE(retry->activeSelf());  // a pause offers Resume and Exit only
    state.setPause(false);
    // The resume countdown had just begun. With the run now ended, the next setPause(true) opens
    // the panel as results, and that is when Retry appears.
    level->mGameTime = GameLevel::extraTime;
    state.setPause(true);
    ASSERT_TRUE(retry->activeSelf());
    // Goes through the button's own click event, so it also checks that the screen attached its
    // handler to the button.
    retry->getComponent<eng::ui::Button>()->onClick.invoke();
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    const LevelChangeInfo* pending = LevelManager::GetInstance().GetPendingLevelChangeInfo();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->levelName, "GameLevel03");
    EXPECT_EQ(pending->carType, "BTaxi");
    EXPECT_FLOAT_EQ(pending->bonusRatio, 1.4f);
    EXPECT_TRUE(pending->doubleWay);
    EXPECT_EQ(pending->aiCount, 2);
}

TEST_F(RaceUiTest, DesktopLayoutLeavesTheCarFree) {
    // Where the chase camera shows the player's car at 1280x720 (measured on
    // rendered races of every road: the car fills about x 515..765, y 0..340 from
    // the bottom), with a margin.
    const eng::Rect car{490.0f, 0.0f, 300.0f, 370.0f};
    // The comparisons are strict, so rectangles that merely share an edge do not overlap.
    auto overlaps = [](const eng::Rect& a, const eng::Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    struct Case {
        bool touch;
        bool carFree;
    };
    // The touch layout is expected to cover the car, since its dial sits at the bottom centre.
    // That case also shows that the search below does find an overlap when there is one.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        TearDown();
        SetUp();
        // Makes the key hints appear, so that they are checked against the car too.
        InGameState::sKeyHintsShown = false;
        if (c.touch) touchTheScreen();
        init(0);
        bool over = false;
        std::string what;
        // Walks the widget tree with a stack instead of recursion. The countdown text is put in as
        // a second root, because it is on screen at the start as well.
        std::vector<eng::SceneObject*> stack{state.mGamePanel, &state.mResumeText->sceneObject()};
        while (!stack.empty()) {
            eng::SceneObject* o = stack.back();
            stack.pop_back();
            // Children of an inactive object are inactive in the hierarchy too, so the whole
            // branch can be dropped.
            if (!o->activeInHierarchy()) continue;
            for (eng::Transform* t : o->transform().children()) stack.push_back(&t->sceneObject());
            auto* g = o->getComponent<eng::ui::Graphic>();
            auto* r = o->getComponent<eng::ui::UiRect>();
            // Only what draws counts: plain containers and disabled graphics may lie over the car.
            if (!g || !r || !g->enabled()) continue;
            // An empty text has a rectangle but draws nothing, as with the info line before its
            // first message.
            if (auto* t = o->getComponent<eng::ui::Text>(); t && t->text().empty()) continue;
            if (overlaps(r->screenRect(), car)) {
                over = true;
                what += o->name() + " ";
            }
        }
        // The names gathered on the way tell a failing run which widgets lie over the car.
        EXPECT_EQ(!over, c.carFree) << (c.touch ? "touch" : "desktop") << ": " << what;
    }
}

}  // namespace
}  // namespace game
