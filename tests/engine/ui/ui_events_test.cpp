/*
 * Feeds pointer states to UI elements one frame at a time and checks which object reacts, and in
 * what order. A press belongs to the object it started on until that pointer is released, and each
 * pointer id is followed separately. Raw down and up events arrive through pointer hooks, while
 * clicks and value changes arrive through the widgets' own listeners; the button tests write both
 * into one shared log, so their relative order is checked too. Tests clear that log between steps
 * to look at one gesture alone.
 */
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/pointer_hook.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "ui_test_util.h"

namespace uitest {
namespace {

// Records pointer-hook events of several objects in one list: "A down 0" etc.
struct Recorder {
    std::vector<std::string> log;
    // Reuses a hook already on the object, so hooking twice would add entries rather than a second
    // component. The entries capture this recorder by pointer, so it must stay in place while they
    // can fire; the name is copied.
    void hook(SceneObject* o, const std::string& name) {
        auto* h = o->getComponent<PointerHook>();
        if (!h) h = o->addComponent<PointerHook>();
        h->addEntry(PointerEventType::PointerDown, [this, name](const PointerEventData& e) {
            log.push_back(name + " down " + std::to_string(e.pointerId));
        });
        h->addEntry(PointerEventType::PointerUp, [this, name](const PointerEventData& e) {
            log.push_back(name + " up " + std::to_string(e.pointerId));
        });
    }
    // Listens to the button rather than the hook, so a log can show an up without a click.
    void clickOn(Button* b, const std::string& name) {
        b->onClick.addListener([this, name] { log.push_back(name + " click"); });
    }
};

// Two buttons far apart, each reporting to the same recorder through both its hook and its click
// event.
class UiRouting : public UiFixture {
  protected:
    // Two 100x100 buttons: A centred at (200, 200), B at (600, 200).
    void SetUp() override {
        UiFixture::SetUp();
        a = element("A", nullptr, {0, 0}, {0, 0}, {200, 200}, {100, 100});
        b = element("B", nullptr, {0, 0}, {0, 0}, {600, 200}, {100, 100});
        buttonA = a->addComponent<Button>();
        buttonB = b->addComponent<Button>();
        rec.hook(a, "A");
        rec.hook(b, "B");
        rec.clickOn(buttonA, "A");
        rec.clickOn(buttonB, "B");
    }
    SceneObject *a = nullptr, *b = nullptr;
    Button *buttonA = nullptr, *buttonB = nullptr;
    Recorder rec;
};

using Log = std::vector<std::string>;

TEST_F(UiRouting, TwoFingersHoldTwoButtonsAtOnce) {
    // Each entry is a pointer id, its position and whether it is down.
    frame({{0, {200, 200}, true}, {1, {600, 200}, true}});
    EXPECT_EQ(rec.log, (Log{"A down 0", "B down 1"}));
    EXPECT_EQ(EventSystem::pressedObject(0), a);
    EXPECT_EQ(EventSystem::pressedObject(1), b);
    EXPECT_TRUE(buttonA->isPressed());
    EXPECT_TRUE(buttonB->isPressed());

    rec.log.clear();
    // Finger 0 lifts over A and clicks. Finger 1 slides 5 units but is still on B, which spans x
    // 550..650, and stays held.
    frame({{0, {200, 200}, false}, {1, {605, 200}, true}});
    EXPECT_EQ(rec.log, (Log{"A up 0", "A click"}));
    EXPECT_TRUE(buttonB->isPressed());
    EXPECT_FALSE(buttonA->isPressed());

    // Finger 1 is lifted between frames: released where it was last seen.
    rec.log.clear();
    // A pointer missing from the frame counts as released. It was last at (605, 200), inside B, so
    // B gets a click as well as its up.
    frame({});
    EXPECT_EQ(rec.log, (Log{"B up 1", "B click"}));
    EXPECT_EQ(EventSystem::pressedObject(1), nullptr);
}

TEST_F(UiRouting, HeldButtonReportsDownAndUpButClickOnlyOnReleaseOverIt) {
    frame({{kMousePointerId, {200, 200}, true}});
    // Holding still must not repeat the down event.
    for (int i = 0; i < 5; ++i) frame({{kMousePointerId, {200, 200}, true}});
    EXPECT_EQ(rec.log, (Log{"A down -1"}));
    frame({{kMousePointerId, {200, 200}, false}});
    EXPECT_EQ(rec.log, (Log{"A down -1", "A up -1", "A click"}));

    // Pressed on A, released over B: A gets its up, nobody a click.
    rec.log.clear();
    frame({{kMousePointerId, {200, 200}, true}});
    frame({{kMousePointerId, {600, 200}, true}});
    // The up goes to A, where the press began, though the pointer is now over B.
    frame({{kMousePointerId, {600, 200}, false}});
    EXPECT_EQ(rec.log, (Log{"A down -1", "A up -1"}));
}

TEST_F(UiRouting, TopmostTargetWinsAndInactiveOrDisabledTakeNoPointers) {
    // C covers A and is later in the tree, so it is drawn on top.
    auto* c = element("C", nullptr, {0, 0}, {0, 0}, {200, 200}, {100, 100});
    // C has a hook but no Button, so its log shows no click.
    rec.hook(c, "C");
    frame({{0, {200, 200}, true}});
    frame({{0, {200, 200}, false}});
    EXPECT_EQ(rec.log, (Log{"C down 0", "C up 0"}));

    rec.log.clear();
    // With its image disabled C can no longer be hit, although the object and its hook remain, so
    // the press falls through to A.
    c->getComponent<Image>()->setEnabled(false);
    frame({{0, {200, 200}, true}});
    frame({{0, {200, 200}, false}});
    EXPECT_EQ(rec.log, (Log{"A down 0", "A up 0", "A click"}));

    rec.log.clear();
    c->getComponent<Image>()->setEnabled(true);
    c->setActive(false);
    frame({{0, {200, 200}, true}});
    EXPECT_EQ(rec.log, (Log{"A down 0"}));

    // A label child without handlers passes the press to its button.
    frame({});
    rec.log.clear();
    // Anchors from 0 to 1 with no extra size make the label fill B, so the press lands on the
    // label first.
    element("label", b, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    frame({{0, {600, 200}, true}});
    EXPECT_EQ(rec.log, (Log{"B down 0"}));
}

TEST_F(UiRouting, NonInteractableButtonIgnoresPointersAndBlocksWhatIsBehind) {
    buttonA->setInteractable(false);
    auto* target = buttonA->targetGraphic();
    ASSERT_NE(target, nullptr);
    // The tint changes at once, with no frame in between.
    EXPECT_EQ(target->tint(), buttonA->disabledColor);

    // A button behind A does not get the press either.
    auto* behind = SceneObject::create("behind", canvas);
    // First among its siblings, it is drawn beneath A at the same place.
    behind->transform().setSiblingIndex(0);
    auto* r = behind->addComponent<UiRect>();
    r->setAnchorMin({0, 0});
    r->setAnchorMax({0, 0});
    r->setAnchoredPosition({200, 200});
    behind->addComponent<Image>();
    int behindClicks = 0;
    behind->addComponent<Button>()->onClick.addListener([&] { ++behindClicks; });

    frame({{kMousePointerId, {200, 200}, true}});
    EXPECT_FALSE(buttonA->isPressed());
    frame({{kMousePointerId, {200, 200}, false}});
    EXPECT_EQ(behindClicks, 0);
    // The pointer hook still reports; the button's click does not.
    EXPECT_EQ(rec.log, (Log{"A down -1", "A up -1"}));

    buttonA->setInteractable(true);
    EXPECT_EQ(target->tint(), buttonA->highlightedColor);  // the mouse still hovers it
    frame({{kMousePointerId, {200, 200}, true}});
    EXPECT_EQ(target->tint(), buttonA->pressedColor);
    frame({{kMousePointerId, {200, 200}, false}});
    EXPECT_EQ(rec.log.back(), "A click");
}

TEST_F(UiRouting, ClickListenersCanBeRemovedInsideAClick) {
    // This listener empties the very list it is being called from. The next press must then reach
    // only the hook, which is separate from the click listeners.
    buttonA->onClick.addListener([&] { buttonA->onClick.removeAllListeners(); });
    frame({{0, {200, 200}, true}});
    frame({{0, {200, 200}, false}});
    EXPECT_EQ(buttonA->onClick.listenerCount(), 0u);
    rec.log.clear();
    frame({{0, {200, 200}, true}});
    frame({{0, {200, 200}, false}});
    EXPECT_EQ(rec.log, (Log{"A down 0", "A up 0"}));
}

// A slider from 0 to 100 in whole numbers, starting at 40, with every later change kept in order.
class UiSlider : public UiFixture {
  protected:
    // A 400-unit slider centred at (640, 300): its track runs x 440..840.
    void SetUp() override {
        UiFixture::SetUp();
        auto* s = element("slider", nullptr, {0, 0}, {0, 0}, {640, 300}, {400, 20});
        auto* fillArea = element("Fill Area", s, {0, 0}, {1, 1}, {0, 0}, {0, 0}, false);
        element("Fill", fillArea, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto* handleArea = element("Handle Area", s, {0, 0}, {1, 1}, {0, 0}, {0, 0}, false);
        element("Handle", handleArea, {0, 0}, {0, 1}, {0, 0}, {20, 0});
        slider = s->addComponent<Slider>();
        // The paths run from the slider's own object down through its children by name.
        slider->setFillRectPath("Fill Area/Fill");
        slider->setHandleRectPath("Handle Area/Handle");
        slider->setMaxValue(100);
        slider->setWholeNumbers(true);
        slider->setValue(40);  // before any listener: nothing heard
        slider->onValueChanged.addListener([this](float v) { heard.push_back(v); });
    }
    Slider* slider = nullptr;
    std::vector<float> heard;
};

TEST_F(UiSlider, PressAndDragSetTheValueAndNotifyListeners) {
    EXPECT_TRUE(heard.empty());
    frame({{0, {540, 300}, true}});
    // The press alone sets the value, before any drag: (540 - 440) / 400 of 100 is 25.
    EXPECT_FLOAT_EQ(slider->value(), 25);
    frame({{0, {740, 310}, true}});
    // Only x counts on this track; moving to y 310 changes nothing.
    EXPECT_FLOAT_EQ(slider->value(), 75);
    EXPECT_NEAR(slider->fillRect()->anchorMax().x, 0.75f, 1e-6f);
    // The handle's centre sits under the pointer: 440 + 0.75 * 400 = 740.
    EXPECT_NEAR(slider->handleRect()->screenRect().center().x, 740, 1e-3f);
    // Dragging past the end clamps; whole numbers round.
    frame({{0, {1000, 500}, true}});
    frame({{0, {541.5f, 300}, true}});
    frame({{0, {541.5f, 300}, false}});
    // x 1000 is held at 100, and 541.5 gives 25.375, rounded to 25. The release at the same spot
    // adds no fifth entry.
    EXPECT_EQ(heard, (std::vector<float>{25, 75, 100, 25}));
    // Moving after release does nothing.
    frame({{kMousePointerId, {800, 300}, false}});
    // A press at x 800 would have given 90.
    EXPECT_FLOAT_EQ(slider->value(), 25);
}

TEST_F(UiSlider, NonInteractableSliderIgnoresDrags) {
    slider->setInteractable(false);
    frame({{0, {540, 300}, true}});
    frame({{0, {740, 300}, true}});
    // The same positions would give 25 and 75 on an interactable slider; here the starting 40
    // stays.
    EXPECT_FLOAT_EQ(slider->value(), 40);
    EXPECT_TRUE(heard.empty());
}

TEST_F(UiFixture, ToggleFlipsOnClick) {
    auto* t = element("toggle", nullptr, {0, 0}, {0, 0}, {100, 100}, {40, 40});
    element("Checkmark", t, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* toggle = t->addComponent<Toggle>();
    // The toggle shows its state by enabling or disabling this child's image.
    toggle->setGraphicPath("Checkmark");
    std::vector<bool> heard;
    toggle->onValueChanged.addListener([&](bool on) { heard.push_back(on); });
    auto* check = t->findChild("Checkmark")->getComponent<Image>();
    EXPECT_TRUE(check->enabled());
    // It starts on, so the first click turns it off and the second on again.
    for (int i = 0; i < 2; ++i) {
        frame({{0, {100, 100}, true}});
        frame({{0, {100, 100}, false}});
    }
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    // The checkmark must follow the new state even though no listener is called.
    toggle->setIsOnWithoutNotify(false);
    EXPECT_FALSE(check->enabled());
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace uitest
