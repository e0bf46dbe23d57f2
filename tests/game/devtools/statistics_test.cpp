// The statistics overlay: its measurement rules, that it only shows with the
// developer switch, and that its figures follow the car's actual path.
#include "devtools_fixture.h"
#include "engine/render/draw2d.h"

namespace game::test {
namespace {

// One fed frame: the speed in km/h, which the braking check converts with kmh2ms, and the gear,
// where values above zero are forward gears.
struct Frame {
    float v;
    int gear;
};

// Feeds frames of 0.1 s.
void feed(Statistics& s, std::initializer_list<Frame> frames) {
    // Frames go into the same Statistics in list order, so a test can split one drive over several
    // calls and check the figures in between.
    for (const Frame& f : frames) s.measure(f.v, f.gear, 0.1f);
}

// The frame at 0 adds no time. The frames at 30, 60 and 90 then give 0-100 its 0.3 s, and the one
// at 100 finishes it. The 0-200 time also counts the frames at 100 and 120, which makes 0.5 s.
TEST(StatisticsRules, StandingStillResetsTheTimesAndTheNextStartMeasuresAfresh) {
    Statistics s;
    feed(s, {{0, 1}, {30, 1}, {60, 1}, {90, 1}, {100, 1}, {120, 1}});
    EXPECT_NEAR(s.mZero100Time, 0.3f, 1e-5f);  // three frames below 100 km/h
    EXPECT_TRUE(s.mGot100Result);
    EXPECT_NEAR(s.mZero200Time, 0.5f, 1e-5f);  // still running below 200
    EXPECT_FALSE(s.mGot200Result);
    feed(s, {{130, 1}});
    EXPECT_NEAR(s.mZero100Time, 0.3f, 1e-5f) << "a finished 0-100 stays put";

    feed(s, {{0, 1}});
    EXPECT_EQ(s.mZero100Time, 0.0f);
    EXPECT_EQ(s.mZero200Time, 0.0f);
    EXPECT_FALSE(s.mGot100Result);
    EXPECT_FALSE(s.mGot200Result);
    // The frame at -5 clears the times and adds nothing; 20 and 50 add 0.1 s each.
    feed(s, {{-5, 1}, {20, 1}, {50, 1}});  // rolling back counts as standing still too
    EXPECT_NEAR(s.mZero100Time, 0.2f, 1e-5f);
}

TEST(StatisticsRules, TimesRunOnlyInAForwardGear) {
    Statistics s;
    feed(s, {{10, 0}, {20, 0}, {30, -1}});
    EXPECT_EQ(s.mZero100Time, 0.0f);
    EXPECT_EQ(s.mZero200Time, 0.0f);
    feed(s, {{40, 1}, {60, 2}});
    EXPECT_NEAR(s.mZero100Time, 0.2f, 1e-5f);
    feed(s, {{150, 0}});  // reaching 100 in gear 0 does not finish the measurement
    EXPECT_FALSE(s.mGot100Result);
}

TEST(StatisticsRules, HundredToZeroStaysOnShowUntilTheCarIsAt100Again) {
    Statistics s;
    feed(s, {{20, 1}, {50, 1}});
    EXPECT_EQ(s.mHundredZeroDistance, 0.0f) << "no measurement before the car reaches 100";
    feed(s, {{110, 3}});
    EXPECT_FALSE(s.mGotZeroResult);
    EXPECT_EQ(s.mHundredZeroDistance, 0.0f);
    feed(s, {{90, 3}, {60, 2}, {30, 1}});
    // The distance sums speed times frame time: 90 + 60 + 30 = 180 km/h is 50 m/s, and over 0.1 s
    // that gives the 5.0 m in the label below. The closing frame at 0 adds nothing.
    const float braked = (90.0f + 60.0f + 30.0f) * Utility::kmh2ms * 0.1f;
    EXPECT_NEAR(s.mHundredZeroDistance, braked, 1e-4f);
    feed(s, {{0, 1}});
    EXPECT_TRUE(s.mGotZeroResult);
    feed(s,
         {{10, 1}, {40, 1}, {99, 2}, {0, 1}, {30, 1}});  // driving off slowly, even stopping again
    EXPECT_NEAR(s.mHundredZeroDistance, braked, 1e-4f);
    EXPECT_EQ(s.label(3, 0.0f), "100-0:5.0 m");
    // Exactly 100 is enough to clear the old result.
    feed(s, {{100, 3}});
    EXPECT_EQ(s.mHundredZeroDistance, 0.0f);
}

TEST(StatisticsRules, WindowLabels) {
    Statistics s;
    s.mZero100Time = 6.04f;
    s.mZero200Time = 21.96f;
    s.mHundredZeroDistance = 38.25f;
    s.mLapTime = 75.9f;
    // Speed, times and distance are rounded to one decimal, so 21.96 shows as 22.0 and the exact
    // tie 38.25 as 38.2. Lap times are cut to whole seconds: 75.9 s shows as 01:15.
    const char* want[] = {"V:-3.2",       "0-100:6.0 s",   "0-200:22.0 s",
                          "100-0:38.2 m", "Cur Lap:01:15", "Last Lap:00:00"};
    for (int i = 0; i < Statistics::kLabelCount; ++i) EXPECT_EQ(s.label(i, -3.24f), want[i]) << i;
}

class StatisticsOnCar : public DevtoolsTest {};

TEST_F(StatisticsOnCar, HiddenWithoutTheDeveloperSwitchAndShownWithIt) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "showStatics on" : "showStatics off");
        Utility::showStatics = dev;
        PlayerCar* car = readyCar();
        ASSERT_TRUE(car);
        auto* stats = car->getComponent<Statistics>();
        ASSERT_TRUE(stats) << "the player car model carries the overlay";
        EXPECT_EQ(stats->isActiveAndEnabled(), dev);
        EXPECT_EQ(car->getComponent<MyDebug>()->isActiveAndEnabled(), dev);
        // The queue may already hold entries, so only its growth over the one frame is compared.
        const int before = eng::Draw2D::queuedCount();
        steps(1);
        const int drawn = eng::Draw2D::queuedCount() - before;
        const auto text = Statistics::FindWindowText("Statics");
        if (dev) {
            EXPECT_GT(drawn, 0);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->rfind("V:", 0), 0u) << *text;
            EXPECT_NE(text->find("| 0-100:0.0 s |"), std::string::npos) << *text;
        } else {
            EXPECT_EQ(drawn, 0);
            EXPECT_FALSE(text);
        }
        // The car must be gone before the next pass creates another; the extra step lets the
        // destruction take effect.
        eng::SceneObject::destroy(&car->sceneObject());
        steps(1);
    }
}

// Full throttle from a standstill, then the brake from above 100 km/h: the
// overlay's figures against the time and the path the car actually took.
TEST_F(StatisticsOnCar, FiguresFollowTheCarsPath) {
    Utility::showStatics = true;
    ground(50.0f, 2400.0f, 0.0f, 1000.0f);
    PlayerCar* car = readyCar();
    ASSERT_TRUE(car);
    auto* stats = car->getComponent<Statistics>();
    const float dt = eng::Time::fixedDeltaTime();
    PlayerCar::iup = true;
    float reached = 0.0f;
    // Running on to 101 leaves the overlay at least one step at 100 or more, and the step limit
    // ends the loop if the car stays slower.
    for (int i = 0; i < 1500 && car->getSpeed() < 101.0f; ++i) {
        steps(1);
        // Zero means not reached yet, so only the first crossing is kept; step i ends at (i + 1) *
        // dt.
        if (reached == 0.0f && car->getSpeed() >= 100.0f) reached = float(i + 1) * dt;
    }
    ASSERT_GT(reached, 0.0f) << "the car never reached 100 km/h";
    EXPECT_TRUE(stats->mGot100Result);
    // The overlay starts counting once the car moves, a few steps after the throttle.
    EXPECT_LE(stats->mZero100Time, reached + dt);
    EXPECT_NEAR(stats->mZero100Time, reached, 0.01f * reached);

    PlayerCar::iup = false;
    PlayerCar::idown = true;
    eng::Vec3 from(0.0f);
    bool braking = false;
    for (int i = 0; i < 1500; ++i) {
        steps(1);
        // The reference path starts at the first step below 100, matching the rule that frames at
        // 100 or more add no braking distance.
        if (!braking && car->getSpeed() < 100.0f) {
            braking = true;
            from = car->getPosition();
        }
        if (braking && car->getSpeed() <= 0.0f) break;
    }
    PlayerCar::idown = false;
    ASSERT_TRUE(braking);
    const float path = glm::length(car->getPosition() - from);
    EXPECT_TRUE(stats->mGotZeroResult);
    EXPECT_NEAR(stats->mHundredZeroDistance, path, 0.05f * path);
}

}  // namespace
}  // namespace game::test
