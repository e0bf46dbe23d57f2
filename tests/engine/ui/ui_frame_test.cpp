// The UI inside the real frame loop, fed by the input module.
#include "engine/core/engine.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_hook.h"
#include "ui_test_util.h"

namespace uitest {
namespace {

// A component that issues an immediate-mode button from onGui. A true return counts as one click,
// tallied here for the test to read after the frame.
class OverlayButton : public Component {
  public:
    void onGui() override {
        if (Gui::button({0, 0, 100, 40}, "Go")) ++clicks;  // top-left corner of the screen
    }
    int clicks = 0;
};

class UiFrame : public UiFrameFixture {};

TEST_F(UiFrame, TouchesAndMouseReachTheTreeAndTheOverlay) {
    // Corner anchors and a centred pivot put A over x 150..250 and B over x 550..650, both over y
    // 150..250, so no single touch can hit both.
    auto* a = element("A", nullptr, {0, 0}, {0, 0}, {200, 200}, {100, 100});
    auto* b = element("B", nullptr, {0, 0}, {0, 0}, {600, 200}, {100, 100});
    auto* ba = a->addComponent<Button>();
    auto* bb = b->addComponent<Button>();
    int clicksB = 0;
    bb->onClick.addListener([&] { ++clicksB; });
    auto* overlay = SceneObject::create("overlay")->addComponent<OverlayButton>();

    // Two touches with ids 3 and 5 arrive in the same frame: each button has to follow its own
    // pointer.
    input::injectTouchBegin(3, {200, 200});
    input::injectTouchBegin(5, {600, 200});
    Engine::runFrame(1.0f / 60);
    EXPECT_TRUE(ba->isPressed());
    EXPECT_TRUE(bb->isPressed());
    // Only touch 5 ends, so B clicks while A stays held by touch 3.
    input::injectTouchEnd(5, {600, 200});
    Engine::runFrame(1.0f / 60);
    EXPECT_TRUE(ba->isPressed());
    EXPECT_FALSE(bb->isPressed());
    EXPECT_EQ(clicksB, 1);
    input::injectTouchEnd(3, {200, 200});
    Engine::runFrame(1.0f / 60);
    EXPECT_FALSE(ba->isPressed());

    // The overlay's rectangle (0, 0, 100, 40) from the top left is y 680..720 from the bottom.
    input::injectMouseMove({50, 700});
    input::injectMouseButton(MouseButton::Left, true);
    Engine::runFrame(1.0f / 60);
    input::injectMouseButton(MouseButton::Left, false);
    Engine::runFrame(1.0f / 60);
    EXPECT_EQ(overlay->clicks, 1);
}

// A synthetic click or a quick touchpad tap: press and release arrive between two frames.
TEST_F(UiFrame, PressAndReleaseInOneFrameClickTheTreeAndTheOverlay) {
    auto* a = element("A", nullptr, {0, 0}, {0, 0}, {200, 200}, {100, 100});
    auto* ba = a->addComponent<Button>();
    int clicks = 0, downs = 0;
    ba->onClick.addListener([&] { ++clicks; });
    auto* hook = a->addComponent<PointerHook>();
    hook->addEntry(PointerEventType::PointerDown, [&](const PointerEventData&) { ++downs; });
    auto* overlay = SceneObject::create("overlay")->addComponent<OverlayButton>();

    for (int round = 1; round <= 3; ++round) {
        input::injectMouseMove({200, 200});
        // Both changes are queued before the frame runs, so sampling only the final button state
        // would find it up and lose the tap.
        input::injectMouseButton(MouseButton::Left, true);
        input::injectMouseButton(MouseButton::Left, false);
        Engine::runFrame(1.0f / 60);
        // Counts equal to the round mean exactly one click and one down per tap, with nothing
        // carried over to the next.
        EXPECT_EQ(clicks, round);
        EXPECT_EQ(downs, round);
        EXPECT_FALSE(ba->isPressed());
    }
    // Away from the button the same tap clicks nothing there.
    input::injectMouseMove({900, 500});
    input::injectMouseButton(MouseButton::Left, true);
    input::injectMouseButton(MouseButton::Left, false);
    Engine::runFrame(1.0f / 60);
    EXPECT_EQ(clicks, 3);

    input::injectMouseMove({50, 700});
    input::injectMouseButton(MouseButton::Left, true);
    input::injectMouseButton(MouseButton::Left, false);
    Engine::runFrame(1.0f / 60);
    // One click in total, so the four earlier taps at (200, 200) and (900, 500) did not reach the
    // overlay.
    EXPECT_EQ(overlay->clicks, 1);
}

}  // namespace
}  // namespace uitest
