// Routines: scaled waits, frame waits, nesting, stopping, and dying with their
// component or its object's deactivation.
#include <cmath>

#include "core_fixture.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "recorder.h"

using namespace eng;
using Lines = std::vector<std::string>;

namespace {
// Its routines and callbacks write to one journal, so the order of the lines shows when each
// routine was resumed relative to update and lateUpdate. The journal is held by reference and has
// to outlive the component.
class Runner : public Component {
  public:
    explicit Runner(Journal& j) : mJ(j) {}

    Routine waitSeconds(float s, bool realtime) {
        if (realtime)
            co_await waitForSecondsRealtime(s);
        else
            co_await waitForSeconds(s);
        // The frame number tells in which frame the wait ended; the first frame run counts as 1.
        mJ.add("resumed " + std::to_string(Time::frameCount()));
    }
    // The tag is taken by value because a coroutine keeps its parameters in its own frame. A
    // reference to the caller's temporary would dangle after the first wait.
    Routine everyFrame(std::string tag) {
        for (;;) {
            co_await waitFrame();
            mJ.add(tag + " " + std::to_string(Time::frameCount()));
        }
    }
    Routine inner(bool wait) {
        mJ.add("inner begin");
        if (wait) co_await waitFrame();
        mJ.add("inner end");
    }
    // Awaiting another routine suspends this one until the inner one has returned, whether or not
    // the inner one waits.
    Routine outer(bool innerWaits) {
        mJ.add("outer begin");
        co_await inner(innerWaits);
        mJ.add("outer end");
    }
    // Stops everything on its component (itself included) and carries on to its next wait.
    Routine stopsItself() {
        co_await waitFrame();
        mJ.add("stopping");
        stopAllRoutines();
        mJ.add("after stop");
        co_await waitFrame();
        mJ.add("must not run");
    }
    // Ends the routine through its object instead of a stop call. The line after setActive still
    // runs, since a coroutine gives up control only where it awaits; the second wait is the one
    // that never returns.
    Routine deactivatesOwner() {
        co_await waitFrame();
        sceneObject().setActive(false);
        mJ.add("deactivated");
        co_await waitFrame();
        mJ.add("must not run");
    }
    void update() override { mJ.add("update"); }
    void lateUpdate() override { mJ.add("lateUpdate"); }

  private:
    Journal& mJ;
};
}  // namespace

class Routines : public CoreTest {
  protected:
    Journal j;
    Runner* runner = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        runner = SceneObject::create("R")->addComponent<Runner>(j);
    }
};

struct WaitCase {
    const char* name;
    float scale;
    float seconds;
    bool realtime;
    long long resumeFrame;  // 0: not within ten frames
};
// Short test names in CTest.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the parameter interface, so each case gets its own journal and runner.
class WaitForSeconds : public Routines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitForSeconds, ResumesInFirstFrameWhoseScaledTimeReachesTheWait) {
    const WaitCase& c = GetParam();
    Time::setTimeScale(c.scale);
    // A non-zero id means the routine is now waiting. Zero is returned for one that could not
    // start or that ran to its end at once.
    ASSERT_NE(runner->startRoutine(runner->waitSeconds(c.seconds, c.realtime)), 0u);
    frames(10, 0.25f);  // quarter seconds add up exactly
    // A resumeFrame of 0 leaves the wanted list empty, so the paused case passes only if nothing
    // resumed in ten frames.
    Lines want;
    if (c.resumeFrame) want.push_back("resumed " + std::to_string(c.resumeFrame));
    Lines got;
    // Keeps just the lines of the routine; update and lateUpdate write to the same journal every
    // frame.
    for (auto& l : j.lines)
        if (l.rfind("resumed", 0) == 0) got.push_back(l);
    EXPECT_EQ(got, want);
}

// At scale 0.5 a frame of 0.25 s adds 0.125 s, so a wait of 0.5 s ends in frame 4 instead of frame
// 2. The real-time wait ignores the scale: 2 x 0.25 s is enough even at scale 0. NaN compares
// false with everything, so a plain "elapsed >= wait" would never come true; the case demands a
// one-frame wait instead.
INSTANTIATE_TEST_SUITE_P(Waits, WaitForSeconds,
                         ::testing::Values(WaitCase{"HalfSecond", 1.0f, 0.5f, false, 2},
                                           WaitCase{"HalfSpeed", 0.5f, 0.5f, false, 4},
                                           WaitCase{"ZeroWaitsAFrame", 1.0f, 0.0f, false, 1},
                                           WaitCase{"NaNWaitsAFrame", 1.0f, NAN, false, 1},
                                           WaitCase{"PausedNeverResumes", 0.0f, 0.1f, false, 0},
                                           WaitCase{"RealTimeGoesOnWhilePaused", 0.0f, 0.5f, true,
                                                    2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, WaitFrameResumesAfterUpdateOfTheNextFrame) {
    runner->startRoutine(runner->everyFrame("tick"));
    frames(2, 0.02f);
    EXPECT_EQ(j.take(),
              (Lines{"update", "tick 1", "lateUpdate", "update", "tick 2", "lateUpdate"}));
}

TEST_F(Routines, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    runner->startRoutine(runner->outer(true));
    // No frame has run yet: startRoutine itself carries the routine up to its first wait.
    EXPECT_EQ(j.take(), (Lines{"outer begin", "inner begin"}));
    Engine::runFrame(0.02f);
    // Both ends fall into one frame: the outer routine goes on as soon as the inner one returns,
    // without costing another frame.
    EXPECT_EQ(j.take(), (Lines{"update", "inner end", "outer end", "lateUpdate"}));
    EXPECT_EQ(World::get().routineCount(), 0u);
    // An inner routine that never waits does not hold the outer one up.
    EXPECT_EQ(runner->startRoutine(runner->outer(false)), 0u);
    EXPECT_EQ(j.take(), (Lines{"outer begin", "inner begin", "inner end", "outer end"}));
}

TEST_F(Routines, StopOneOrAll) {
    RoutineId a = runner->startRoutine(runner->everyFrame("a"));
    RoutineId b = runner->startRoutine(runner->everyFrame("b"));
    ASSERT_NE(a, b);
    Engine::runFrame(0.02f);
    runner->stopRoutine(a);
    EXPECT_FALSE(World::get().routineRunning(a));
    EXPECT_TRUE(World::get().routineRunning(b));
    // Throws away the lines of frame 1, so the next comparison sees frame 2 alone.
    j.take();
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"update", "b 2", "lateUpdate"}));
    runner->startRoutine(runner->everyFrame("c"));
    // Hits "b", which has run for two frames, and "c", which is still in its first wait.
    runner->stopAllRoutines();
    EXPECT_EQ(World::get().routineCount(), 0u);
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"update", "lateUpdate"}));
}

TEST_F(Routines, RoutineThatStopsItselfFinishesItsStretchAndNeverResumes) {
    runner->startRoutine(runner->stopsItself());
    // Started second, so its turn in frame 1 comes after the stop. That is why not even one
    // "other" line is expected.
    runner->startRoutine(runner->everyFrame("other"));
    frames(3, 0.02f);
    Lines got;
    for (auto& l : j.lines)
        if (l != "update" && l != "lateUpdate") got.push_back(l);
    EXPECT_EQ(got, (Lines{"stopping", "after stop"}));
    EXPECT_EQ(World::get().routineCount(), 0u);
}

TEST_F(Routines, DieWithTheirComponent) {
    runner->startRoutine(runner->everyFrame("t"));
    // Destroys the component alone, not its object.
    SceneObject::destroy(runner);
    Engine::runFrame(0.02f);  // already silent in the frame of the request
    EXPECT_EQ(World::get().routineCount(), 0u);
    frames(2, 0.02f);
    // The empty journal covers update and lateUpdate too: the component gets no callback in any of
    // the three frames.
    EXPECT_EQ(j.take(), Lines{});
}

TEST_F(Routines, DieWhenTheirObjectIsDeactivatedAndStayDeadAfterReactivation) {
    runner->startRoutine(runner->everyFrame("t"));
    Engine::runFrame(0.02f);
    runner->sceneObject().setActive(false);
    // Checked without running a frame: setActive(false) itself ends the routines.
    EXPECT_EQ(World::get().routineCount(), 0u);
    runner->sceneObject().setActive(true);
    j.take();
    Engine::runFrame(0.02f);
    // The callbacks are back after reactivation, but there is no "t" line.
    EXPECT_EQ(j.take(), (Lines{"update", "lateUpdate"}));
    // Deactivation from inside the routine itself.
    runner->startRoutine(runner->deactivatesOwner());
    frames(1, 0.02f);
    // Reactivated before the two further frames, so a routine that was merely paused would now
    // write "must not run".
    runner->sceneObject().setActive(true);
    frames(2, 0.02f);
    Lines got;
    for (auto& l : j.lines)
        if (l == "deactivated" || l == "must not run") got.push_back(l);
    EXPECT_EQ(got, Lines{"deactivated"});
    EXPECT_EQ(World::get().routineCount(), 0u);
}

TEST_F(Routines, NotStartedOnAnInactiveObject) {
    runner->sceneObject().setActive(false);
    // The refusal shows twice: as id 0 and as one line in the log.
    EXPECT_EQ(runner->startRoutine(runner->everyFrame("t")), 0u);
    EXPECT_EQ(Log::count("[core] routine not started"), 1);
}
