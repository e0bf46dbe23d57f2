#pragma once
// Keys, mouse, touches, accelerometer and gamepads, sampled once per frame.
// Events arrive between frames (from SDL or injected); the input system applies
// them in the input phase, so "down this frame" holds for exactly one frame.
// Screen positions are in window pixels with the origin at the bottom left, y up.
#include <string_view>

#include "engine/core/math.h"

namespace eng {

/// Keyboard keys. Names follow SDL's key names ("Escape", "C", "Up", "Keypad 8").
enum class Key : int {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Return,
    Escape,
    Backspace,
    Tab,
    Space,
    Minus,
    Equals,
    LeftBracket,
    RightBracket,
    Backslash,
    Semicolon,
    Apostrophe,
    Grave,
    Comma,
    Period,
    Slash,
    CapsLock,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    PrintScreen,
    ScrollLock,
    Pause,
    Insert,
    Home,
    PageUp,
    Delete,
    End,
    PageDown,
    Right,
    Left,
    Down,
    Up,
    KeypadDivide,
    KeypadMultiply,
    KeypadMinus,
    KeypadPlus,
    KeypadEnter,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod,
    LeftCtrl,
    LeftShift,
    LeftAlt,
    LeftGui,
    RightCtrl,
    RightShift,
    RightAlt,
    RightGui,
    Count
};

/// Mouse buttons.
enum class MouseButton : int { Left = 0, Right = 1, Middle = 2, Count = 3 };

/// Life of a touch: Began on the first frame, Ended/Canceled on the last.
enum class TouchPhase : int { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen this frame.
struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};       ///< pixels, bottom-left origin
    Vec2 deltaPosition{0.0f};  ///< movement since the previous frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

/// Gamepad buttons (SDL game controller layout: A is the bottom face button).
enum class PadButton : int {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};

/// Gamepad analogue axes: sticks -1..1 (y up positive), triggers 0..1.
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

/// The kind of device that gave the latest deliberate input (mouse movement and
/// clicks do not count: a mouse is used alongside both a keyboard and a touch screen).
enum class InputDevice : int { None, Keyboard, Touch, Gamepad };

class Input {
  public:
    /// Key by SDL key name, case-insensitive ("Escape", "c", "Keypad 8"); None if unknown.
    static Key keyFromName(std::string_view name);
    /// SDL key name of a key ("" for None).
    static const char* keyName(Key k);

    /// Held now.
    static bool getKey(Key k);
    /// Went down this frame.
    static bool getKeyDown(Key k);
    /// Went up this frame.
    static bool getKeyUp(Key k);
    static bool getKey(std::string_view name) { return getKey(keyFromName(name)); }
    static bool getKeyDown(std::string_view name) { return getKeyDown(keyFromName(name)); }
    static bool getKeyUp(std::string_view name) { return getKeyUp(keyFromName(name)); }
    /// Any key or mouse button went down this frame.
    static bool anyKeyDown();
    /// Any key or mouse button held.
    static bool anyKey();

    /// Mouse position in pixels, origin bottom left, y up.
    static Vec2 mousePosition();
    static bool getMouseButton(MouseButton b);
    static bool getMouseButtonDown(MouseButton b);
    static bool getMouseButtonUp(MouseButton b);
    /// 0 left, 1 right, 2 middle.
    static bool getMouseButton(int b) { return getMouseButton(static_cast<MouseButton>(b)); }
    static bool getMouseButtonDown(int b) {
        return getMouseButtonDown(static_cast<MouseButton>(b));
    }
    static bool getMouseButtonUp(int b) { return getMouseButtonUp(static_cast<MouseButton>(b)); }

    /// "Mouse X", "Mouse Y" (movement this frame, pixels * 0.1, y up), "Mouse ScrollWheel"
    /// (wheel steps * 0.1), "Horizontal", "Vertical" (arrows / WASD / left stick, -1..1).
    /// Unknown names log once and give 0.
    static float getAxis(std::string_view name);

    /// Touches this frame (none on a desktop without a touch screen).
    static int touchCount();
    /// Touch i of touchCount(); asserts on a bad index.
    static const Touch& getTouch(int i);
    /// When off, only the first finger is reported.
    static bool multiTouchEnabled();
    static void setMultiTouchEnabled(bool on);

    /// Device acceleration in g (zero vector without an accelerometer).
    static Vec3 acceleration();
    /// Gyroscope switch (opens / closes the device's gyroscope sensor when it has one).
    static bool gyroEnabled();
    static void setGyroEnabled(bool on);

    /// Number of connected gamepads; index 0 is the first connected one.
    static int gamepadCount();
    static bool gamepadConnected(int pad = 0);
    /// Stick axes -1..1 with a small dead zone, y up positive; triggers 0..1.
    static float gamepadAxis(PadAxis a, int pad = 0);
    static bool gamepadButton(PadButton b, int pad = 0);
    static bool gamepadButtonDown(PadButton b, int pad = 0);
    static bool gamepadButtonUp(PadButton b, int pad = 0);

    /// Device of the latest key press, touch, gamepad button or stick push.
    static InputDevice lastDevice();

    /// Screen size in pixels used to flip y (from the SDL window when there is one).
    static int screenWidth();
    static int screenHeight();
};

}  // namespace eng
