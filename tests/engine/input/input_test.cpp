/*
 * Feeds raw SDL events and injected ones into the input queue, runs a frame and checks what the
 * polling interface then reports. Both sources share one queue, and nothing queued shows until the
 * input phase of the next frame. Each test therefore goes queue, frame, check, and often runs one
 * more frame to see the one-frame states fall away. The fixed screen size of 800 x 600 gives the
 * numbers for the vertical flip from SDL's top-left origin to a bottom-left one.
 */
#include "engine/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/detail/input_sdl.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"

namespace {
using namespace eng;

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        Engine::init();
        // Installed once the engine is up and, in TearDown, taken out before the engine goes down:
        // the two orders mirror each other.
        input::install();
        input::setScreenSize(800, 600);
        // One test below switches multi-touch off, so each test sets the state it relies on.
        Input::setMultiTouchEnabled(true);
    }
    void TearDown() override {
        input::shutdown();
        Engine::shutdown();
    }
    static void frame() { Engine::runFrame(1.0f / 60.0f); }

    static void key(SDL_Keycode sym, SDL_Scancode sc, bool down) {
        // Zeroed, so the repeat flag is 0 and the event counts as a real press.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        input::queueSdlEvent(e);
    }
    // Takes SDL's normalised coordinates: 0 to 1 across the window, with y growing downward.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        input::queueSdlEvent(e);
    }
};

TEST_F(InputTest, KeyNamesFollowSdl) {
    // The lookup ignores case, so "C" and "c" give the same key. Unknown and empty names give
    // Key::None instead of failing.
    struct Case {
        const char* name;
        Key key;
    } cases[] = {{"Escape", Key::Escape},
                 {"C", Key::C},
                 {"c", Key::C},
                 {"Up", Key::Up},
                 {"Left", Key::Left},
                 {"Return", Key::Return},
                 {"Space", Key::Space},
                 {"F12", Key::F12},
                 {"Keypad 8", Key::Keypad8},
                 {"PageUp", Key::PageUp},
                 {"Left Shift", Key::LeftShift},
                 {"NoSuchKey", Key::None},
                 {"", Key::None}};
    for (const auto& c : cases) EXPECT_EQ(Input::keyFromName(c.name), c.key) << c.name;
    // Our names are SDL's own.
    for (Key k : {Key::Escape, Key::Keypad8, Key::PageDown, Key::Right, Key::F3, Key::RightAlt})
        EXPECT_STREQ(Input::keyName(k),
                     SDL_GetScancodeName(SDL_GetScancodeFromName(Input::keyName(k))));
}

TEST_F(InputTest, KeyPressedForExactlyOneFrameAndHeldUntilReleased) {
    key(SDLK_c, SDL_SCANCODE_C, true);
    EXPECT_FALSE(Input::getKey(Key::C));  // not before the input phase
    frame();
    // Asked by name here and by enum value elsewhere in the test; both look at the same state.
    EXPECT_TRUE(Input::getKeyDown("C"));
    EXPECT_TRUE(Input::getKey(Key::C));
    EXPECT_TRUE(Input::anyKeyDown());
    frame();
    // The down edge lasts a single frame, while getKey stays true until a release is queued.
    EXPECT_FALSE(Input::getKeyDown(Key::C));
    EXPECT_TRUE(Input::getKey(Key::C));
    EXPECT_FALSE(Input::anyKeyDown());
    key(SDLK_c, SDL_SCANCODE_C, false);
    frame();
    EXPECT_TRUE(Input::getKeyUp(Key::C));
    EXPECT_FALSE(Input::getKey(Key::C));
    frame();
    EXPECT_FALSE(Input::getKeyUp(Key::C));
}

TEST_F(InputTest, RepeatsAreIgnoredAndScancodeServesWhenSymIsUnknown) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_UNKNOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    input::queueSdlEvent(e);
    frame();
    // With no usable key symbol, the key is taken from its physical position, the scancode.
    EXPECT_TRUE(Input::getKeyDown(Key::Escape));
    // The same event queued again as an auto-repeat: it must neither report a second press nor end
    // the hold.
    e.key.repeat = 1;
    input::queueSdlEvent(e);
    frame();
    EXPECT_FALSE(Input::getKeyDown(Key::Escape));
    EXPECT_TRUE(Input::getKey(Key::Escape));
}

TEST_F(InputTest, LosingFocusReleasesHeldKeysAndButtons) {
    input::injectKeyDown("Up");
    input::injectMouseButton(MouseButton::Left, true);
    frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // After a focus loss the real key-up may go to another window. Without a release here, Up and
    // the left button would stay held.
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input::queueSdlEvent(e);
    frame();
    EXPECT_FALSE(Input::getKey(Key::Up));
    // The forced release shows as an ordinary key-up edge, so code that waits for one still gets
    // it.
    EXPECT_TRUE(Input::getKeyUp(Key::Up));
    EXPECT_FALSE(Input::getMouseButton(MouseButton::Left));
}

TEST_F(InputTest, InjectedKeysShareTheQueueAndTapWithinOneFrameIsSeen) {
    EXPECT_TRUE(input::injectKeyDown("Keypad 8"));
    // Queued before any frame has run, so press and release are handled in one input phase. Both
    // edges are then true in the same frame although the key is no longer held.
    EXPECT_TRUE(input::injectKeyUp("Keypad 8"));
    EXPECT_FALSE(input::injectKeyDown("Bogus"));
    EXPECT_TRUE(Log::contains("[input] unknown key name 'Bogus'"));
    frame();
    EXPECT_TRUE(Input::getKeyDown(Key::Keypad8));
    EXPECT_TRUE(Input::getKeyUp(Key::Keypad8));
    EXPECT_FALSE(Input::getKey(Key::Keypad8));
}

TEST_F(InputTest, HorizontalAndVerticalFromArrowsAndWasd) {
    input::injectKeyDown("Right");
    input::injectKeyDown("W");
    frame();
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f);
    EXPECT_EQ(Input::getAxis("Vertical"), 1.0f);
    input::injectKeyDown("A");
    frame();
    // Right gives +1 and the still newer A gives -1; held together they add up to 0.
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);  // both ways cancel
}

TEST_F(InputTest, MouseAxesArePerFrameMovementAndPositionIsBottomLeft) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 0;  // top row of the window
    // Movements within a frame are summed and scaled by 0.1: 10 + 5 = 15 gives 1.5. The vertical
    // -20 is turned round, as up is positive, and gives 2.0.
    e.motion.xrel = 10;
    e.motion.yrel = -20;  // SDL y grows downward
    input::queueSdlEvent(e);
    e.motion.xrel = 5;
    e.motion.yrel = 0;
    input::queueSdlEvent(e);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    // Two wheel steps read as 0.2 on the scroll axis.
    w.wheel.y = 2;
    w.wheel.preciseY = 2.0f;
    input::queueSdlEvent(w);
    frame();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 1.5f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), 2.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse ScrollWheel"), 0.2f);
    // The top row is 600 - 1 - 0 = 599 when counted from the bottom.
    EXPECT_EQ(Input::mousePosition(), Vec2(100.0f, 599.0f));
    frame();
    // Axes hold the movement of one frame and fall back to 0 without events, while the position
    // stays.
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::getAxis("Mouse Y"), 0.0f);
    EXPECT_EQ(Input::getAxis("Mouse ScrollWheel"), 0.0f);
    EXPECT_EQ(Input::mousePosition(), Vec2(100.0f, 599.0f));

    // Injected moves give the same axes.
    input::injectMouseMove(Vec2(120.0f, 589.0f));
    frame();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -1.0f);
}

TEST_F(InputTest, MouseButtonsAndTouchSynthesisedMouseIgnored) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 590;
    input::queueSdlEvent(e);
    SDL_Event t = e;
    t.button.button = SDL_BUTTON_RIGHT;
    // SDL also reports touches as mouse events under this id. They are dropped, or one touch would
    // count as finger and mouse alike. The right button is used so that a wrongly accepted event
    // would show up on its own.
    t.button.which = SDL_TOUCH_MOUSEID;
    input::queueSdlEvent(t);
    frame();
    EXPECT_TRUE(Input::getMouseButtonDown(MouseButton::Left));
    // Button 0 is the left one.
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_FALSE(Input::getMouseButton(MouseButton::Right));
    // A button event also sets the position: 600 - 1 - 590 = 9.
    EXPECT_EQ(Input::mousePosition(), Vec2(10.0f, 9.0f));
    e.type = SDL_MOUSEBUTTONUP;
    input::queueSdlEvent(e);
    frame();
    EXPECT_TRUE(Input::getMouseButtonUp(MouseButton::Left));
    EXPECT_FALSE(Input::getMouseButton(MouseButton::Left));
}

TEST_F(InputTest, TouchGoesThroughItsPhases) {
    finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::getTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    // SDL's own id 77 is replaced by a small one counted from 0.
    EXPECT_EQ(t.fingerId, 0);
    // 0.5 x 800 = 400 and (1 - 0.25) x 600 = 450. No pixel is taken off here, unlike the mouse
    // rows.
    EXPECT_EQ(t.position, Vec2(400.0f, 450.0f));  // y flipped: 0.25 from the top

    finger(SDL_FINGERMOTION, 77, 0.6f, 0.25f);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    t = Input::getTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    // A step of 0.1 across a width of 800 is 80 pixels; the tolerance allows for 0.6 and 0.5 as
    // floats.
    EXPECT_NEAR(t.deltaPosition.x, 80.0f, 1e-3f);
    EXPECT_EQ(t.deltaPosition.y, 0.0f);

    // A finger that is down but sent no event this frame is still listed, as Stationary.
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(0.0f));

    finger(SDL_FINGERUP, 77, 0.6f, 0.25f);
    frame();
    // The lifted finger stays in the list for one frame, so that its Ended phase can be seen, and
    // is gone in the next.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapWithinOneFrameShowsBeganThenEnded) {
    input::injectTouchBegin(3, Vec2(10.0f, 20.0f));
    // A touch shows just one phase per frame, unlike a key with its separate edges. The end is
    // therefore held back until the next frame, and a quick tap still shows both phases.
    input::injectTouchEnd(3, Vec2(10.0f, 20.0f));
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::getTouch(0).position, Vec2(10.0f, 20.0f));
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, FingerIdsAreSmallAndReusedAndMultiTouchSwitchLimitsToOne) {
    finger(SDL_FINGERDOWN, 1001, 0.1f, 0.1f);
    finger(SDL_FINGERDOWN, 1002, 0.2f, 0.2f);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    EXPECT_EQ(Input::getTouch(1).fingerId, 1);
    finger(SDL_FINGERUP, 1001, 0.1f, 0.1f);
    // Two frames are needed: the first shows the finger as Ended, the second removes it and frees
    // id 0.
    frame();
    frame();
    finger(SDL_FINGERDOWN, 1003, 0.3f, 0.3f);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // The new finger comes last in the list but takes the free id 0, while finger 1002 now sits at
    // index 0 with id 1. Index and id are not the same thing, so follow a finger by its id.
    EXPECT_EQ(Input::getTouch(1).fingerId, 0);  // the freed id

    // Clears the two touches still down, so the count below comes from the new fingers alone.
    input::reset();
    Input::setMultiTouchEnabled(false);
    finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
    finger(SDL_FINGERDOWN, 6, 0.2f, 0.2f);
    frame();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, AccelerationIsZeroWithoutSensorAndTakesInjectedValue) {
    frame();
    EXPECT_EQ(Input::acceleration(), Vec3(0.0f));
    // Goes through the queue like the other injected input, so it is read after the next frame.
    input::injectAcceleration(Vec3(0.3f, 0.0f, -0.95f));
    frame();
    EXPECT_EQ(Input::acceleration(), Vec3(0.3f, 0.0f, -0.95f));
}

TEST_F(InputTest, ScreenSizeComesFromTheWindow) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* w = SDL_CreateWindow("t", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    // From here on the size is the window's own 640 x 480 and no longer the 800 x 600 set by the
    // fixture.
    input::setSdlWindow(w);
    EXPECT_EQ(Input::screenWidth(), 640);
    EXPECT_EQ(Input::screenHeight(), 480);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w);
    e.motion.x = 20;
    e.motion.y = 0;
    input::queueSdlEvent(e);
    frame();
    // The flip now uses the window's height: 480 - 1 - 0 = 479.
    EXPECT_EQ(Input::mousePosition(), Vec2(20.0f, 479.0f));
    // Detached before the window is destroyed, so the input code is not left holding a dead
    // pointer.
    input::setSdlWindow(nullptr);
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A virtual SDL game controller drives the real controller event path.
TEST_F(InputTest, GamepadConnectAxesButtonsAndDisconnect) {
    // The test does not start this subsystem itself; it relies on the fixture's set-up for it.
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
    int dev = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(dev, 0) << SDL_GetError();
    // Updates the controller state, which makes SDL queue its events, then passes each one on to
    // the input queue.
    auto pump = [] {
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) input::queueSdlEvent(e);
    };
    // Hands over the event that announces the new device; the gamepad counts as connected after
    // the frame.
    pump();
    frame();
    ASSERT_EQ(Input::gamepadCount(), 1);
    // SDL finds a joystick by instance id only while it is open, so a non-null result also shows
    // that the input code opened the device.
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(dev));
    ASSERT_NE(joy, nullptr);

    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -16384);  // pushed up
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTX, 1000);   // inside the dead zone
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    frame();
    EXPECT_FLOAT_EQ(Input::gamepadAxis(PadAxis::LeftX), 1.0f);
    // The raw value is half of full travel. Its sign is turned so that up is positive, and the
    // dead zone brings the result somewhat below 0.5.
    EXPECT_GT(Input::gamepadAxis(PadAxis::LeftY), 0.3f);
    EXPECT_LT(Input::gamepadAxis(PadAxis::LeftY), 0.5f);
    // 1000 of 32767 is about 0.03, which reads as exactly 0 and not as a small drift.
    EXPECT_EQ(Input::gamepadAxis(PadAxis::RightX), 0.0f);
    EXPECT_FLOAT_EQ(Input::gamepadAxis(PadAxis::RightTrigger), 1.0f);
    EXPECT_TRUE(Input::gamepadButtonDown(PadButton::A));
    EXPECT_TRUE(Input::gamepadButton(PadButton::A));
    // The left stick feeds the same named axis as the arrow keys and WASD.
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 1.0f);
    frame();
    EXPECT_FALSE(Input::gamepadButtonDown(PadButton::A));
    EXPECT_TRUE(Input::gamepadButton(PadButton::A));

    ASSERT_EQ(SDL_JoystickDetachVirtual(dev), 0);
    pump();
    frame();
    EXPECT_EQ(Input::gamepadCount(), 0);
    // With no pad left the axis reads 0 and not its last value of 1.
    EXPECT_EQ(Input::gamepadAxis(PadAxis::LeftX), 0.0f);
}

}  // namespace
