// The frame loop: callback order across frames, fixed steps, time values and
// inactive subtrees.
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "core_fixture.h"
#include "engine/core/component_registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "recorder.h"

using namespace eng;
using Lines = std::vector<std::string>;

class FrameLoop : public CoreTest {
  protected:
    // Outlives the recorders that write to it: TearDown shuts the engine down before the fixture's
    // members are destroyed.
    Journal j;
};

struct OrderCase {
    const char* name;
    float scale;
    Lines frame1, frame2;
};
// Short test names in CTest.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class FrameOrder : public FrameLoop, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FrameOrder, CallbacksRunInLoopOrderAcrossFrames) {
    const OrderCase& c = GetParam();
    Time::setTimeScale(c.scale);
    SceneObject* o = SceneObject::create("A");
    auto* r = o->addComponent<Recorder>(j, "a");
    // The routine's line shows in the second frame, between update and lateUpdate. At scale 0 no
    // scaled time passes, so the 0.01 s wait does not end.
    r->routineWait = 0.01f;
    // awake and onEnable run inside addComponent(), before any frame. take() also empties the
    // journal, so each check sees only the lines since the one before.
    EXPECT_EQ(j.take(), (Lines{"a:awake", "a:onEnable"}));
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), c.frame1);
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), c.frame2);
    // Only marks the object: nothing is delivered here, and the next frame gives it no update,
    // just onDisable and onDestroy.
    SceneObject::destroy(o);
    EXPECT_EQ(j.take(), Lines{});
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"a:onDisable", "a:onDestroy"}));
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    TimeScales, FrameOrder,
    ::testing::Values(OrderCase{"Scale1",
                                1.0f,
                                {"a:start", "a:fixedUpdate", "a:update", "a:lateUpdate", "a:onGui"},
                                {"a:fixedUpdate", "a:update", "a:routine", "a:lateUpdate",
                                 "a:onGui"}},
                      // No steps and no scaled routines, but updates go on.
                      OrderCase{"Scale0",
                                0.0f,
                                {"a:start", "a:update", "a:lateUpdate", "a:onGui"},
                                {"a:update", "a:lateUpdate", "a:onGui"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLoop, ComponentMadeDuringUpdateStartsNextFrameBeforeItsFirstStep) {
    auto* a = SceneObject::create("A")->addComponent<Recorder>(j, "a");
    a->hook = [&](Recorder& self, const std::string& ev) {
        if (ev == "update" && Time::frameCount() == 1) {
            SceneObject::create("B")->addComponent<Recorder>(j, "b");
            self.hook = nullptr;
        }
    };
    j.take();
    Engine::runFrame(0.02f);
    // B wakes on the spot, inside A's update, but gets no lateUpdate or onGui in this frame; it
    // waits for its start in the next.
    EXPECT_EQ(j.take(), (Lines{"a:start", "a:fixedUpdate", "a:update", "b:awake", "b:onEnable",
                               "a:lateUpdate", "a:onGui"}));
    Engine::runFrame(0.02f);
    // Starts come before the first fixed step, so b has been started when its own fixedUpdate
    // runs.
    EXPECT_EQ(j.take(), (Lines{"b:start", "a:fixedUpdate", "b:fixedUpdate", "a:update", "b:update",
                               "a:lateUpdate", "b:lateUpdate", "a:onGui", "b:onGui"}));
}

TEST_F(FrameLoop, ComponentDestroyedDuringStepGoesSilentAndIsDestroyedOnceAtFrameEnd) {
    auto* a = SceneObject::create("A")->addComponent<Recorder>(j, "a");
    SceneObject* bo = SceneObject::create("B");
    auto* b = bo->addComponent<Recorder>(j, "b");
    Engine::runFrame(0.02f);
    a->hook = [&](Recorder&, const std::string& ev) {
        // Runs in each of the three steps, so destroy() is called on b three times; b's turn comes
        // after a's, so it misses even the first step.
        if (ev == "fixedUpdate") SceneObject::destroy(b);
    };
    j.take();
    Engine::runFrame(0.06f);  // three steps
    EXPECT_EQ(j.take(), (Lines{"a:fixedUpdate", "a:fixedUpdate", "a:fixedUpdate", "a:update",
                               "a:lateUpdate", "a:onGui", "b:onDisable", "b:onDestroy"}));
    EXPECT_EQ(bo->getComponent<Recorder>(), nullptr);
    // b is gone by now, so the hook that holds its pointer must not run again.
    a->hook = nullptr;
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"a:fixedUpdate", "a:update", "a:lateUpdate", "a:onGui"}));
}

TEST_F(FrameLoop, DestroyingAParentTakesItsSubtreeChildrenFirstAndOnce) {
    SceneObject* p = SceneObject::create("P");
    SceneObject* c = SceneObject::create("C", p);
    p->addComponent<Recorder>(j, "p");
    auto* cr = c->addComponent<Recorder>(j, "c");
    SceneObject* other = SceneObject::create("Other");
    Engine::runFrame(0.02f);
    j.take();
    // The component, the parent and the child are each marked, and the marks overlap; every
    // callback must still come once, the child's before the parent's.
    SceneObject::destroy(cr);
    SceneObject::destroy(p);
    SceneObject::destroy(c);
    // A marked object can no longer be found, though its callbacks wait for the frame to end.
    EXPECT_EQ(SceneObject::find("P"), nullptr);
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"c:onDisable", "c:onDestroy", "p:onDisable", "p:onDestroy"}));
    ASSERT_EQ(World::get().objects().size(), 1u);
    EXPECT_EQ(World::get().objects()[0].get(), other);
    EXPECT_EQ(World::get().componentCount(), 0u);
}

// Each entry in dts is one runFrame(), and the entry at the same place in steps is the number of
// fixed steps expected of it.
struct StepCase {
    const char* name;
    float scale;
    std::vector<float> dts;
    std::vector<int> steps;
    float step = 0.02f;
};
// Short test names in CTest.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class FixedSteps : public CoreTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedSteps, AccumulatorTakesStepsOfTwoHundredthsCappedPerFrame) {
    const StepCase& c = GetParam();
    Time::setTimeScale(c.scale);
    Time::setFixedDeltaTime(c.step);
    std::vector<int> got;
    // Frame time is scaled, capped and added to what the last frame left over; whole steps are
    // then taken out. Two frames of 0.05 s give 2 steps with 0.01 left, then 0.06 and 3 steps.
    for (float dt : c.dts) {
        Engine::runFrame(dt);
        got.push_back(Engine::stepsLastFrame());
    }
    EXPECT_EQ(got, c.steps);
}

// The 1 s frame is cut to 0.333: 16 steps use 0.32, and the 0.013 left plus 0.02 makes one more. A
// 0.5 s step is longer than the cap but still comes due, as two frames of 0.25 add up to it.
INSTANTIATE_TEST_SUITE_P(
    Frames, FixedSteps,
    ::testing::Values(
        StepCase{"OnePerFrame", 1.0f, {0.02f, 0.02f, 0.02f}, {1, 1, 1}},
        StepCase{"RemainderCarriesOver", 1.0f, {0.05f, 0.05f}, {2, 3}},
        StepCase{"ShortFramesAccumulate", 1.0f, {0.01f, 0.01f, 0.01f, 0.01f}, {0, 1, 0, 1}},
        StepCase{"LongFrameCappedAtAThirdOfASecond", 1.0f, {1.0f, 0.02f}, {16, 1}},
        StepCase{"HalfSpeed", 0.5f, {0.04f, 0.04f}, {1, 1}},
        StepCase{"Paused", 0.0f, {0.02f, 1.0f}, {0, 0}},
        StepCase{"StepLongerThanTheCap", 1.0f, {0.25f, 0.25f}, {0, 1}, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLoop, TimeValuesFollowScaledAndRealClocks) {
    float stepDelta = 0.0f;
    auto* r = SceneObject::create("A")->addComponent<Recorder>(j, "a");
    r->hook = [&](Recorder&, const std::string& ev) {
        // Inside a fixed step deltaTime() is the step, 0.02, not the frame's 0.25.
        if (ev == "fixedUpdate") stepDelta = Time::deltaTime();
    };
    frames(4, 0.25f);
    EXPECT_EQ(Time::frameCount(), 4);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
    EXPECT_FLOAT_EQ(stepDelta, 0.02f);

    Time::setTimeScale(0.5f);
    Engine::runFrame(0.25f);
    // The scale acts on deltaTime and time, 0.25 x 0.5 = 0.125, while the unscaled and real clocks
    // move by the full 0.25.
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.125f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::time(), 1.125f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.25f);

    Time::setTimeScale(1.0f);
    Engine::runFrame(2.0f);  // a long frame: scaled time is clamped, real time is not
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::maximumDeltaTime());
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 3.25f);
    EXPECT_NEAR(Time::time(), 1.125f + 0.333f, 1e-5f);

    Time::setTimeScale(-1.0f);  // refused
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(FrameLoop, TimeSinceLevelLoadRestartsWithEachScene) {
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.5f);
    // loadNow() does not wait for a frame, and the level clock is back at zero as soon as it
    // returns.
    ASSERT_TRUE(SceneManager::loadNow("Empty"));
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.0f);
    Engine::runFrame(0.25f);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.25f);
}

TEST_F(FrameLoop, InactiveParentSilencesItsSubtree) {
    SceneObject* p = SceneObject::create("P");
    SceneObject* c = SceneObject::create("C", p);
    p->addComponent<Recorder>(j, "p");
    c->addComponent<Recorder>(j, "c");
    Engine::runFrame(0.02f);
    j.take();
    p->setActive(false);
    // The parent hears of it before the child here, the reverse of destruction.
    EXPECT_EQ(j.take(), (Lines{"p:onDisable", "c:onDisable"}));
    EXPECT_FALSE(c->activeInHierarchy());
    // Switching the parent off leaves the child's own flag alone, so the child comes back when the
    // parent does.
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(SceneObject::find("C"), nullptr);
    frames(2, 0.02f);
    EXPECT_EQ(j.take(), Lines{});
    p->setActive(true);
    EXPECT_EQ(j.take(), (Lines{"p:onEnable", "c:onEnable"}));
    EXPECT_EQ(SceneObject::find("C"), c);
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"p:fixedUpdate", "c:fixedUpdate", "p:update", "c:update",
                               "p:lateUpdate", "c:lateUpdate", "p:onGui", "c:onGui"}));
}

TEST_F(FrameLoop, ReparentingIntoAnInactiveTreeSilencesAndBackWakes) {
    SceneObject* q = SceneObject::create("Q");
    q->setActive(false);
    SceneObject* c = SceneObject::create("C");
    c->addComponent<Recorder>(j, "c");
    Engine::runFrame(0.02f);
    j.take();
    // Moving under an inactive parent counts as switching off, and onDisable is delivered inside
    // setParent().
    c->transform().setParent(&q->transform());
    EXPECT_EQ(j.take(), Lines{"c:onDisable"});
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), Lines{});
    // A child given to an object already marked for destruction still follows its activity.
    SceneObject::destroy(c);
    SceneObject* late = SceneObject::create("Late", c);
    late->addComponent<Recorder>(j, "late");
    // Leaving Q makes the branch active, which wakes Late for the first time; c itself is marked
    // for destruction and stays silent.
    c->transform().setParent(nullptr);
    EXPECT_EQ(j.take(), (Lines{"late:awake", "late:onEnable"}));
    c->setActive(false);
    EXPECT_EQ(j.take(), Lines{"late:onDisable"});
    Engine::runFrame(0.02f);
    // Both were disabled before, so onDisable is not sent again; the child is destroyed first.
    EXPECT_EQ(j.take(), (Lines{"late:onDestroy", "c:onDestroy"}));
}

// activeInHierarchy() is answered from a flag kept on every change: after any
// change, and from inside the callbacks a change delivers, it must say what a
// walk up the tree says.
TEST_F(FrameLoop, ActiveInHierarchyFollowsEveryChangeEvenInsideCallbacks) {
    std::vector<SceneObject*> all;
    auto make = [&](const char* n, SceneObject* parent) {
        all.push_back(SceneObject::create(n, parent));
        return all.back();
    };
    SceneObject* root = make("Root", nullptr);
    SceneObject* a = make("A", root);
    SceneObject* b = make("B", a);
    SceneObject* c = make("C", b);
    SceneObject* d = make("D", root);
    // The slow answer to compare with: an object is active when it and every ancestor have their
    // own flag set.
    auto walk = [](const SceneObject* o) {
        for (; o; o = o->parent())
            if (!o->activeSelf()) return false;
        return true;
    };
    // Counted so that the test cannot pass by comparing nothing.
    int checked = 0;
    auto agree = [&] {
        // Objects marked for destruction are left out of the comparison. The assert returns from
        // this lambda only, so the steps go on after a mismatch.
        for (SceneObject* o : all)
            if (!o->pendingDestroy()) {
                ASSERT_EQ(o->activeInHierarchy(), walk(o)) << o->name();
                ++checked;
            }
    };
    std::vector<Recorder*> recorders;
    for (SceneObject* o : {b, c, d}) {
        // Adding the component already delivers awake and onEnable, before the hook is set. The
        // recorders end up in the order B, C, D.
        auto* r = o->addComponent<Recorder>(j, o->name());
        recorders.push_back(r);
        // A callback turns another part of the tree on or off mid-delivery.
        r->hook = [&, o](Recorder&, const std::string& ev) {
            agree();
            // Flips D while C's own change is still being delivered, so one change runs nested in
            // another, with the flags compared before and after.
            if (o == c && ev == "onDisable") d->setActive(!d->activeSelf());
            agree();
        };
    }
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // Order matters: each step works on the tree the one before left, and C must reach the top
    // before A is destroyed or it would go with B.
    const Step steps[] = {
        {"A off", [&] { a->setActive(false); }},
        {"C off under off A", [&] { c->setActive(false); }},
        {"A on", [&] { a->setActive(true); }},
        {"C on", [&] { c->setActive(true); }},
        {"D off", [&] { d->setActive(false); }},
        {"B under off D", [&] { b->transform().setParent(&d->transform()); }},
        {"E made under off D's C", [&] { make("E", c); }},
        {"D on", [&] { d->setActive(true); }},
        {"B back under A", [&] { b->transform().setParent(&a->transform(), false); }},
        {"Root off", [&] { root->setActive(false); }},
        {"C to the top", [&] { c->transform().setParent(nullptr); }},
        {"Root on", [&] { root->setActive(true); }},
        {"A destroyed",
         [&] {
             SceneObject::destroy(a);
             // The frame that follows removes these two, so their pointers must leave the list
             // agree() reads.
             std::erase_if(all, [&](SceneObject* o) { return o == a || o == b; });
         }},
        {"frame", [&] { Engine::runFrame(0.02f); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        agree();
    }
    EXPECT_GT(checked, 60);
    // The hooks capture this test's locals by reference and must not run after it returns, when
    // TearDown shuts the engine down.
    for (Recorder* r : {recorders[1], recorders[2]}) r->hook = nullptr;  // B went with A
}

TEST_F(FrameLoop, AwakeWaitsForFirstActivationAndDisabledComponentsStayQuiet) {
    SceneObject* p = SceneObject::create("P");
    p->setActive(false);
    SceneObject* c = SceneObject::create("C", p);
    auto* r = c->addComponent<Recorder>(j, "c");
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), Lines{});
    p->setActive(true);
    EXPECT_EQ(j.take(), (Lines{"c:awake", "c:onEnable"}));
    // Disabled before it ever ran a frame while active, so start is still owed and comes after it
    // is enabled again.
    r->setEnabled(false);
    EXPECT_EQ(j.take(), Lines{"c:onDisable"});
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), Lines{});  // not started while disabled
    r->setEnabled(true);
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"c:onEnable", "c:start", "c:fixedUpdate", "c:update", "c:lateUpdate",
                               "c:onGui"}));
    p->setActive(false);
    p->setActive(true);
    EXPECT_EQ(j.take(), (Lines{"c:onDisable", "c:onEnable"}));  // no second awake
}

namespace {
// Components with only some of the per-frame callbacks: the world drops them
// from the other phases' lists after the first call, which must change nothing
// a component can see.
struct OnlyUpdate : Component {
    // Null until make() sets it, so a callback that writes to it must not run inside
    // addComponent().
    Journal* j = nullptr;
    std::string tag;
    void update() override { j->add(tag + ":update"); }
};
struct OnlyStep : Component {
    Journal* j = nullptr;
    std::string tag;
    void fixedUpdate() override { j->add(tag + ":fixedUpdate"); }
};
struct StepAndGui : Component {
    Journal* j = nullptr;
    std::string tag;
    void fixedUpdate() override { j->add(tag + ":fixedUpdate"); }
    void onGui() override { j->add(tag + ":onGui"); }
};
template <class T>
T* make(Journal& j, const std::string& tag) {
    auto* c = SceneObject::create(tag)->addComponent<T>();
    c->j = &j;
    c->tag = tag;
    return c;
}
}  // namespace

TEST_F(FrameLoop, PartialCallbacksKeepCreationOrderAcrossFramesAndLateComers) {
    make<OnlyStep>(j, "a");
    make<OnlyUpdate>(j, "b");
    make<StepAndGui>(j, "c");
    // Phases come first, then creation order within each phase; a component adds no line for a
    // callback it lacks.
    const Lines each = {"a:fixedUpdate", "c:fixedUpdate", "b:update", "c:onGui"};
    // Several frames, because the lists are trimmed after the first and the later ones run on the
    // shorter lists.
    for (int f = 0; f < 3; ++f) {
        Engine::runFrame(0.02f);
        EXPECT_EQ(j.take(), each) << "frame " << f;
    }
    // Made after the lists were trimmed: still called, after the older ones.
    make<OnlyUpdate>(j, "d");
    make<OnlyStep>(j, "e");
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"a:fixedUpdate", "c:fixedUpdate", "e:fixedUpdate", "b:update",
                               "d:update", "c:onGui"}));
    // Destroyed and disabled ones drop out; re-enabled ones come back in place.
    SceneObject::destroy(SceneObject::find("a"));
    SceneObject::find("b")->getComponent<OnlyUpdate>()->setEnabled(false);
    Engine::runFrame(0.02f);
    j.take();
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"c:fixedUpdate", "e:fixedUpdate", "d:update", "c:onGui"}));
    // b returns to its place before d, by age and not by when it was enabled.
    SceneObject::find("b")->getComponent<OnlyUpdate>()->setEnabled(true);
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(),
              (Lines{"c:fixedUpdate", "e:fixedUpdate", "b:update", "d:update", "c:onGui"}));
}

namespace {
// Takes its update from its base: it must be called like the base.
struct InheritsUpdate : OnlyUpdate {};
}  // namespace

// Which callbacks a component has is known when it is made; every way of
// making one must see the nearest override, also while it waits inactive.
TEST_F(FrameLoop, CallbacksComeFromTheNearestOverrideHoweverTheComponentIsMade) {
    ComponentRegistry::add<InheritsUpdate>("InheritsUpdate");
    ComponentRegistry::add<StepAndGui>("StepAndGui");
    make<InheritsUpdate>(j, "a");
    SceneObject* waiting = SceneObject::create("w");
    waiting->setActive(false);
    auto* w = waiting->addComponent<StepAndGui>();
    w->j = &j;
    w->tag = "w";
    auto* r = static_cast<InheritsUpdate*>(SceneObject::create("r")->attach(
        ComponentRegistry::create("InheritsUpdate", Json::object()), true));
    r->j = &j;
    r->tag = "r";
    // The clone has its journal pointer from w, so only the tag is replaced. It runs although w is
    // still waiting.
    auto* k = static_cast<StepAndGui*>(
        SceneObject::create("k")->attach(ComponentRegistry::clone(*w), true));
    k->tag = "k";
    Engine::runFrame(0.02f);
    EXPECT_EQ(j.take(), (Lines{"k:fixedUpdate", "a:update", "r:update", "k:onGui"}));
    waiting->setActive(true);
    Engine::runFrame(0.02f);
    // w runs before k although it became active later, since w was made first.
    EXPECT_EQ(j.take(), (Lines{"w:fixedUpdate", "k:fixedUpdate", "a:update", "r:update", "w:onGui",
                               "k:onGui"}));
}
