// The race level's run clock, wind-down, pay-out and music.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "game/common/audio_port.h"
#include "game/core/game_level.h"
#include "game/vehicles/player_car.h"
#include "game/world/entity_manager.h"

using namespace game;

namespace {

// Exercises GameLevel without loading a race scene: the fixture gives it an entity manager holding
// one car, and the tests set fields and call Update directly. SetUp runs one 0.02 s frame, and as
// no later frame changes that time, each Update moves the clock by 0.02 s. The audio port is a
// member that records music calls, so it is uninstalled before the fixture is destroyed.
class RaceLevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Engine::shutdown();
        eng::Resources::clear();
        eng::Resources::setSearchPaths({KERBLINE_TEST_DATA "/game/road"});
        eng::Engine::init();
        eng::Random::seed(3);
        AudioPort::install(&audio);
        eng::Engine::runFrame(0.02f);  // the frame time the level's updates see
        level.mEntityManager = std::make_unique<EntityManager>();
        car = eng::SceneObject::create("car")->addComponent<PlayerCar>();
        level.mEntityManager->mVehicles->push_back(car);
        level.mGameTime = level.mGameTimeAdd = level.mGameTimeLimit = 60.0f;
        level.mGameTargetDistance = 1000.0f;
        // Far enough off that no track change falls within the clock tests.
        level.mNextSongTime = 1000.0f;
        car->mControllable = true;
    }
    void TearDown() override {
        AudioPort::install(nullptr);
        eng::Engine::shutdown();
    }

    AudioPort audio;
    GameLevel level{"GameLevelTest"};
    PlayerCar* car = nullptr;
};

// Reaching 1000 m adds 60 s to both clock and limit, then the frame takes 0.02 s, leaving 119.98.
// The target becomes 1500 and the distance restarts at zero. The ratio is the share of the limit
// already used, 0.02 / 120.
TEST_F(RaceLevelTest, TargetsAddTimeAndGrowBy500) {
    car->distanceTraveled = 1000.0f;
    level.Update();
    EXPECT_FLOAT_EQ(level.mGameTime, 120.0f - 0.02f);
    EXPECT_FLOAT_EQ(level.mGameTimeLimit, 120.0f);
    EXPECT_FLOAT_EQ(level.getTargetRange(), 1500.0f);
    EXPECT_FLOAT_EQ(car->distanceTraveled, 0.0f);
    EXPECT_EQ(car->checkpointCt, 1);
    EXPECT_NEAR(level.getRemainTimeRatio(), 0.02f / 120.0f, 1e-6f);
    // One metre short of the new target must change nothing but the clocks.
    car->distanceTraveled = 1499.0f;
    level.Update();
    EXPECT_FLOAT_EQ(level.getTargetRange(), 1500.0f);
    EXPECT_NEAR(level.getTotalTime(), 0.04f, 1e-6f);
}

// 0.01 + 60 - 0.02 gives 59.99. Taking the frame time first would cross zero and end the run
// although the target was reached.
TEST_F(RaceLevelTest, BonusComesBeforeTheFrameThatWouldEndTheRun) {
    level.mGameTime = 0.01f;
    car->distanceTraveled = 1000.0f;
    level.Update();
    EXPECT_NEAR(level.mGameTime, 59.99f, 1e-4f);
    EXPECT_TRUE(car->mControllable);
}

TEST_F(RaceLevelTest, WindDownStopsTheCarAndEndsAtExactlyMinusFive) {
    level.mGameTime = 0.03f;
    level.Update();
    EXPECT_TRUE(car->mControllable);
    level.Update();  // runs out: the run ends
    EXPECT_EQ(level.mGameTime, 0.0f);
    EXPECT_FALSE(car->mControllable);
    EXPECT_FALSE(level.isGameEnded());
    // 249 steps of 0.02 s reach about -4.98, just short of the end; the ten further steps
    // overshoot it and must be clamped to exactly -5.
    for (int i = 0; i < 249; ++i) level.Update();
    EXPECT_GT(level.mGameTime, GameLevel::extraTime);
    EXPECT_FALSE(level.isGameEnded());
    for (int i = 0; i < 10; ++i) level.Update();
    EXPECT_EQ(level.mGameTime, -5.0f);
    EXPECT_TRUE(level.isGameEnded());
}

// Hits and casualties of the last three seconds are still in their streaks when
// the results open; the panel and the pay-out must both count them.
TEST_F(RaceLevelTest, StreaksStillRunningWhenTheResultsOpenAreCounted) {
    car->totalPenalty = 2;
    car->totalKills = 1;
    level.mGameTime = 0.01f;
    level.Update();  // the run ends
    // 240 steps use 4.8 s of the five-second wind-down, so the hits below are still in running
    // streaks when the level ends about 0.2 s later.
    for (int i = 0; i < 240; ++i) level.Update();
    car->addPenalty();
    car->addPenalty();
    car->hitPedestrian();
    level.mBonusRatio = 1.0f;
    // Makes the score large enough that the pay-out is not cut off at zero, which would hide a
    // missed deduction.
    car->bustedCars = 500;
    for (int i = 0; i < 20 && !level.isGameEnded(); ++i) level.Update();
    ASSERT_TRUE(level.isGameEnded());
    EXPECT_EQ(car->getTotalPenalty(), 4);
    EXPECT_EQ(car->getTotalKills(), 2);
    EXPECT_EQ(car->getCurrentPenalty(), 0);
    // At a ratio of 1 the pay-out is the score less 50 for each of the two casualties and 1 for
    // each of the four hits.
    EXPECT_EQ(level.getMoneyEarned(), car->getScore() - 2 * 50 - 4);
    car->updateStreakTimers(5.0f);  // the timers ending later add nothing twice
    EXPECT_EQ(car->getTotalPenalty(), 4);
    EXPECT_EQ(car->getTotalKills(), 2);
}

TEST_F(RaceLevelTest, PayOutTruncatesAndNeverGoesNegative) {
    struct Case {
        float ratio;
        int score, penalty, credits;
    } cases[] = {{1.2f, 1500, 500, 1200},
                 {1.15f, 333, 0, 382},
                 {1.0f, 10, 60, 0},
                 {1.3f, 0, 0, 0},
                 // saturates at the int limit instead of wrapping into a negative pay-out
                 {1.3f, 2000000000, 0, 2147483647},
                 {1.0f, 2147483647, -2147483647 - 1, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(GameLevel::moneyFor(c.ratio, c.score, c.penalty), c.credits);
    level.mBonusRatio = 1.15f;
    car->bustedCars = 333;  // one point each
    EXPECT_EQ(level.getMoneyEarned(), 382);
    // 400 points of penalty against a score of 333 pay nothing.
    car->totalPenalty = 400;
    EXPECT_EQ(level.getMoneyEarned(), 0);
}

TEST_F(RaceLevelTest, MusicNeverRepeatsTheTrackJustPlayed) {
    level.playNextTrack(true);
    for (int i = 0; i < 60; ++i) {
        std::string before = audio.musicClip;
        level.playNextTrack(false);
        ASSERT_NE(audio.musicClip, before);
        // A result of 0 from rfind starting at 0 means the clip name begins with "music".
        ASSERT_EQ(audio.musicClip.rfind("music", 0), 0u);
    }
    EXPECT_EQ(audio.musicPlays, 61);
    level.mNextSongTime = 0.0f;  // a track ended: the next frame starts another
    level.Update();
    EXPECT_EQ(audio.musicPlays, 62);
    EXPECT_GT(level.mNextSongTime, 0.0f);
}

}  // namespace
