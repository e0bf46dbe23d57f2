// Keyboard navigation through the UI inside the real frame loop, fed by injected keys.
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/render/draw2d.h"
#include "engine/ui/button.h"
#include "engine/ui/navigation.h"
#include "engine/ui/pointer_hook.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "ui_test_util.h"

namespace uitest {
namespace {

// Builds 100 x 60 controls and sends keys through the input module, so focus changes only as the
// frame loop handles them or a test sets it.
class UiNavigation : public UiFrameFixture {
  protected:
    template <class T = Button>
    T* control(const char* name, Vec2 pos, SceneObject* parent = nullptr) {
        return element(name, parent, {0, 0}, {0, 0}, pos, {100, 60})->addComponent<T>();
    }
    /// One frame with the key down, one with it up.
    void tap(const char* key, const char* held = nullptr) {
        // The held key goes down before the other one, so Shift is already held when Tab arrives.
        if (held) input::injectKeyDown(held);
        input::injectKeyDown(key);
        Engine::runFrame(1.0f / 60);
        input::injectKeyUp(key);
        if (held) input::injectKeyUp(held);
        Engine::runFrame(1.0f / 60);
    }
};

TEST_F(UiNavigation, TabWalksTheTreeOrderAndShiftTabGoesBack) {
    // Sorting by place on screen would not give A, B, C here, so the walk has to follow the order
    // of creation.
    Button* a = control("A", {600, 100});
    Button* b = control("B", {100, 600});
    Button* c = control("C", {900, 300});
    tap("Tab");  // the first key only takes the default: the first in tree order
    EXPECT_EQ(Navigation::focused(), a);
    tap("Tab");
    EXPECT_EQ(Navigation::focused(), b);
    tap("Tab");
    EXPECT_EQ(Navigation::focused(), c);
    tap("Tab");
    EXPECT_EQ(Navigation::focused(), a);  // wraps
    tap("Tab", "Left Shift");
    EXPECT_EQ(Navigation::focused(), c);
}

TEST_F(UiNavigation, ArrowsGoToTheNearestControlThatWay) {
    Button* a = control("A", {200, 500});
    Button* b = control("B", {600, 500});
    Button* c = control("C", {200, 200});
    Button* d = control("D", {640, 180});
    Navigation::setFocus(a);
    tap("Right");
    EXPECT_EQ(Navigation::focused(), b);
    // From B, C is 300 down but 400 aside, and D is 320 down but only 40 aside, so being in line
    // outweighs the smaller drop.
    tap("Down");  // straight below beats the closer diagonal
    EXPECT_EQ(Navigation::focused(), d);
    tap("Left");
    EXPECT_EQ(Navigation::focused(), c);
    tap("Up");
    EXPECT_EQ(Navigation::focused(), a);
    tap("Up");  // nothing above: stays
    EXPECT_EQ(Navigation::focused(), a);
}

TEST_F(UiNavigation, PressKeysClickTheDefaultButtonAndFlipAToggle) {
    // Other comes first in the tree, so Ok can win only through its default flag.
    control("Other", {200, 500});
    Button* ok = control("Ok", {600, 500});
    ok->setDefaultFocus(true);
    auto* t = control<Toggle>("Toggle", {1000, 500});
    int clicks = 0;
    ok->onClick.addListener([&] { ++clicks; });

    // Sent by hand instead of with tap, because submittedThisFrame has to be read between the
    // key's down and up frames.
    input::injectKeyDown("Return");  // no focus yet: takes the default and presses it
    Engine::runFrame(1.0f / 60);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Navigation::submittedThisFrame());
    input::injectKeyUp("Return");
    Engine::runFrame(1.0f / 60);
    EXPECT_FALSE(Navigation::submittedThisFrame());

    tap("Right");
    ASSERT_EQ(Navigation::focused(), t);
    tap("Space");
    // The toggle starts on, so the first press turns it off.
    EXPECT_FALSE(t->isOn());
    tap("Keypad Enter");
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiNavigation, ArrowsAlongAFocusedSliderStepItsValue) {
    struct Case {
        float min, max;
        bool whole;
        Slider::Direction dir;
        const char* key;
        float start, expected;
    };
    // A step is 5 percent of the range, 0.05 for 0..1. For whole numbers 5 percent of 0..10 would
    // be only 0.5, so the step is a full 1. With the direction reversed, Right lowers the value.
    const Case cases[] = {
        {0, 1, false, Slider::Direction::LeftToRight, "Right", 0.5f, 0.55f},
        {0, 1, false, Slider::Direction::LeftToRight, "Left", 0.5f, 0.45f},
        {0, 10, true, Slider::Direction::LeftToRight, "Right", 3, 4},
        {0, 1, false, Slider::Direction::RightToLeft, "Right", 0.5f, 0.45f},
        {0, 1, false, Slider::Direction::BottomToTop, "Up", 0.5f, 0.55f},
        {0, 1, false, Slider::Direction::LeftToRight, "Right", 1.0f, 1.0f},  // clamped at the end
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        auto* s = control<Slider>("Slider", {600, 300});
        // Range and rounding come before the value, so that a start such as 3 is not set against
        // limits it does not belong to.
        s->setMinValue(k.min);
        s->setMaxValue(k.max);
        s->setWholeNumbers(k.whole);
        s->setDirection(k.dir);
        s->setValue(k.start);
        Navigation::setFocus(s);
        tap(k.key);
        EXPECT_NEAR(s->value(), k.expected, 1e-5f);
        EXPECT_EQ(Navigation::focused(), s);
        // Each slider is destroyed, and a frame run, before the next is placed on the same spot.
        SceneObject::destroy(&s->sceneObject());
        Engine::runFrame(1.0f / 60);
    }
}

TEST_F(UiNavigation, HeldControlsSwitchedOffAndCoveredOnesAreSkipped) {
    // Each of these four is left out for its own reason: a PointerHook on the pedal, a navigation
    // setting read from JSON, not being interactable, and lying at x 1450..1550, beyond the 1280
    // wide screen.
    Button* pedal = control("Pedal", {200, 300});
    pedal->sceneObject().addComponent<PointerHook>();
    Button* pause = control("Pause", {600, 300});
    pause->read(Json::parse(R"({"navigation": false})"));
    control("Greyed", {900, 300})->setInteractable(false);
    control<Slider>("OffScreen", {1500, 300});

    // Driving: nothing to focus, so arrows and Return are the game's.
    tap("Right");
    tap("Return");
    EXPECT_EQ(Navigation::focused(), nullptr);

    // A dialog over a full-screen blocker leaves only its own buttons.
    Button* behind = control("Behind", {200, 600});
    Navigation::setFocus(behind);
    // Added after Behind, the blocker's image lies over it; Yes is the blocker's child and so lies
    // above it in turn.
    SceneObject* blocker = element("Blocker", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Button* yes = control("Yes", {640, 360}, blocker);
    std::vector<Selectable*> list;
    Navigation::focusable(list);
    EXPECT_EQ(list, std::vector<Selectable*>{yes});
    // No frame has run since the blocker was built, so the focus has to be settled without one.
    EXPECT_EQ(Navigation::focused(), yes);
    EXPECT_EQ(behind->targetGraphic()->tint(), behind->normalColor);  // the old focus look goes
    blocker->setActive(false);
    Navigation::focusable(list);
    EXPECT_EQ(list, std::vector<Selectable*>{behind});
}

TEST_F(UiNavigation, AFocusThatGoesAwayMovesToTheDefault) {
    Button* first = control("First", {200, 300});
    Button* def = control("Default", {600, 300});
    def->setDefaultFocus(true);
    Button* last = control("Last", {1000, 300});
    Navigation::setFocus(last);
    last->sceneObject().setActive(false);
    Engine::runFrame(1.0f / 60);
    EXPECT_EQ(Navigation::focused(), def);
    def->setInteractable(false);
    // No frame runs here: asking for the focus already drops the disabled default. Last is still
    // inactive, so First is the only one left.
    EXPECT_EQ(Navigation::focused(), first);  // no default left: the first in tree order
    SceneObject::destroy(&first->sceneObject());
    Engine::runFrame(1.0f / 60);
    // First is destroyed, Default disabled and Last inactive, so there is nothing to focus.
    EXPECT_EQ(Navigation::focused(), nullptr);
}

TEST_F(UiNavigation, TheFocusShowsUntilTheMouseMoves) {
    Button* a = control("A", {600, 300});
    Graphic* g = a->targetGraphic();
    ASSERT_NE(g, nullptr);
    auto ringQuads = [] {
        int before = Draw2D::queuedCount();
        Navigation::drawHighlight();
        return Draw2D::queuedCount() - before;
    };
    EXPECT_EQ(ringQuads(), 0);
    tap("Tab");
    EXPECT_EQ(ringQuads(), 4);
    EXPECT_EQ(g->tint(), a->highlightedColor);
    // Two moves in separate frames, so the second is a change from a known place. Neither point is
    // over A, which covers x 550..650 and y 270..330, so hovering does not affect its tint.
    input::injectMouseMove({10, 10});
    Engine::runFrame(1.0f / 60);
    input::injectMouseMove({30, 10});
    Engine::runFrame(1.0f / 60);
    EXPECT_EQ(ringQuads(), 0);
    EXPECT_EQ(g->tint(), a->normalColor);
    EXPECT_EQ(Navigation::focused(), a);  // the focus stays, only hidden
}

}  // namespace
}  // namespace uitest
