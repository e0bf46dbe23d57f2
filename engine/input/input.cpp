// Input state and the system that applies queued events once per frame.
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cassert>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/input/detail/input_sdl.h"

namespace eng {
namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kPadButtons = static_cast<int>(PadButton::Count);
constexpr int kPadAxes = static_cast<int>(PadAxis::Count);
constexpr float kMouseAxisScale = 0.1f;
constexpr float kStickDeadZone = 0.12f;
constexpr int kMaxPads = 8;
constexpr int kMaxTouches = 16;

struct KeyInfo {
    Key key;
    const char* name;  // SDL's key name
    SDL_Scancode scancode;
    SDL_Keycode keycode;
};

#define KL_SC(k) SDL_SCANCODE_##k
#define KL_KC(k) SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_##k)
const KeyInfo kKeys[] = {
    {Key::A, "A", KL_SC(A), SDLK_a}, {Key::B, "B", KL_SC(B), SDLK_b}, {Key::C, "C", KL_SC(C), SDLK_c},
    {Key::D, "D", KL_SC(D), SDLK_d}, {Key::E, "E", KL_SC(E), SDLK_e}, {Key::F, "F", KL_SC(F), SDLK_f},
    {Key::G, "G", KL_SC(G), SDLK_g}, {Key::H, "H", KL_SC(H), SDLK_h}, {Key::I, "I", KL_SC(I), SDLK_i},
    {Key::J, "J", KL_SC(J), SDLK_j}, {Key::K, "K", KL_SC(K), SDLK_k}, {Key::L, "L", KL_SC(L), SDLK_l},
    {Key::M, "M", KL_SC(M), SDLK_m}, {Key::N, "N", KL_SC(N), SDLK_n}, {Key::O, "O", KL_SC(O), SDLK_o},
    {Key::P, "P", KL_SC(P), SDLK_p}, {Key::Q, "Q", KL_SC(Q), SDLK_q}, {Key::R, "R", KL_SC(R), SDLK_r},
    {Key::S, "S", KL_SC(S), SDLK_s}, {Key::T, "T", KL_SC(T), SDLK_t}, {Key::U, "U", KL_SC(U), SDLK_u},
    {Key::V, "V", KL_SC(V), SDLK_v}, {Key::W, "W", KL_SC(W), SDLK_w}, {Key::X, "X", KL_SC(X), SDLK_x},
    {Key::Y, "Y", KL_SC(Y), SDLK_y}, {Key::Z, "Z", KL_SC(Z), SDLK_z},
    {Key::Num0, "0", KL_SC(0), SDLK_0}, {Key::Num1, "1", KL_SC(1), SDLK_1}, {Key::Num2, "2", KL_SC(2), SDLK_2},
    {Key::Num3, "3", KL_SC(3), SDLK_3}, {Key::Num4, "4", KL_SC(4), SDLK_4}, {Key::Num5, "5", KL_SC(5), SDLK_5},
    {Key::Num6, "6", KL_SC(6), SDLK_6}, {Key::Num7, "7", KL_SC(7), SDLK_7}, {Key::Num8, "8", KL_SC(8), SDLK_8},
    {Key::Num9, "9", KL_SC(9), SDLK_9},
    {Key::Return, "Return", KL_SC(RETURN), SDLK_RETURN},
    {Key::Escape, "Escape", KL_SC(ESCAPE), SDLK_ESCAPE},
    {Key::Backspace, "Backspace", KL_SC(BACKSPACE), SDLK_BACKSPACE},
    {Key::Tab, "Tab", KL_SC(TAB), SDLK_TAB},
    {Key::Space, "Space", KL_SC(SPACE), SDLK_SPACE},
    {Key::Minus, "-", KL_SC(MINUS), SDLK_MINUS},
    {Key::Equals, "=", KL_SC(EQUALS), SDLK_EQUALS},
    {Key::LeftBracket, "[", KL_SC(LEFTBRACKET), SDLK_LEFTBRACKET},
    {Key::RightBracket, "]", KL_SC(RIGHTBRACKET), SDLK_RIGHTBRACKET},
    {Key::Backslash, "\\", KL_SC(BACKSLASH), SDLK_BACKSLASH},
    {Key::Semicolon, ";", KL_SC(SEMICOLON), SDLK_SEMICOLON},
    {Key::Apostrophe, "'", KL_SC(APOSTROPHE), SDLK_QUOTE},
    {Key::Grave, "`", KL_SC(GRAVE), SDLK_BACKQUOTE},
    {Key::Comma, ",", KL_SC(COMMA), SDLK_COMMA},
    {Key::Period, ".", KL_SC(PERIOD), SDLK_PERIOD},
    {Key::Slash, "/", KL_SC(SLASH), SDLK_SLASH},
    {Key::CapsLock, "CapsLock", KL_SC(CAPSLOCK), KL_KC(CAPSLOCK)},
    {Key::F1, "F1", KL_SC(F1), KL_KC(F1)}, {Key::F2, "F2", KL_SC(F2), KL_KC(F2)},
    {Key::F3, "F3", KL_SC(F3), KL_KC(F3)}, {Key::F4, "F4", KL_SC(F4), KL_KC(F4)},
    {Key::F5, "F5", KL_SC(F5), KL_KC(F5)}, {Key::F6, "F6", KL_SC(F6), KL_KC(F6)},
    {Key::F7, "F7", KL_SC(F7), KL_KC(F7)}, {Key::F8, "F8", KL_SC(F8), KL_KC(F8)},
    {Key::F9, "F9", KL_SC(F9), KL_KC(F9)}, {Key::F10, "F10", KL_SC(F10), KL_KC(F10)},
    {Key::F11, "F11", KL_SC(F11), KL_KC(F11)}, {Key::F12, "F12", KL_SC(F12), KL_KC(F12)},
    {Key::PrintScreen, "PrintScreen", KL_SC(PRINTSCREEN), KL_KC(PRINTSCREEN)},
    {Key::ScrollLock, "ScrollLock", KL_SC(SCROLLLOCK), KL_KC(SCROLLLOCK)},
    {Key::Pause, "Pause", KL_SC(PAUSE), KL_KC(PAUSE)},
    {Key::Insert, "Insert", KL_SC(INSERT), KL_KC(INSERT)},
    {Key::Home, "Home", KL_SC(HOME), KL_KC(HOME)},
    {Key::PageUp, "PageUp", KL_SC(PAGEUP), KL_KC(PAGEUP)},
    {Key::Delete, "Delete", KL_SC(DELETE), SDLK_DELETE},
    {Key::End, "End", KL_SC(END), KL_KC(END)},
    {Key::PageDown, "PageDown", KL_SC(PAGEDOWN), KL_KC(PAGEDOWN)},
    {Key::Right, "Right", KL_SC(RIGHT), KL_KC(RIGHT)},
    {Key::Left, "Left", KL_SC(LEFT), KL_KC(LEFT)},
    {Key::Down, "Down", KL_SC(DOWN), KL_KC(DOWN)},
    {Key::Up, "Up", KL_SC(UP), KL_KC(UP)},
    {Key::KeypadDivide, "Keypad /", KL_SC(KP_DIVIDE), KL_KC(KP_DIVIDE)},
    {Key::KeypadMultiply, "Keypad *", KL_SC(KP_MULTIPLY), KL_KC(KP_MULTIPLY)},
    {Key::KeypadMinus, "Keypad -", KL_SC(KP_MINUS), KL_KC(KP_MINUS)},
    {Key::KeypadPlus, "Keypad +", KL_SC(KP_PLUS), KL_KC(KP_PLUS)},
    {Key::KeypadEnter, "Keypad Enter", KL_SC(KP_ENTER), KL_KC(KP_ENTER)},
    {Key::Keypad0, "Keypad 0", KL_SC(KP_0), KL_KC(KP_0)}, {Key::Keypad1, "Keypad 1", KL_SC(KP_1), KL_KC(KP_1)},
    {Key::Keypad2, "Keypad 2", KL_SC(KP_2), KL_KC(KP_2)}, {Key::Keypad3, "Keypad 3", KL_SC(KP_3), KL_KC(KP_3)},
    {Key::Keypad4, "Keypad 4", KL_SC(KP_4), KL_KC(KP_4)}, {Key::Keypad5, "Keypad 5", KL_SC(KP_5), KL_KC(KP_5)},
    {Key::Keypad6, "Keypad 6", KL_SC(KP_6), KL_KC(KP_6)}, {Key::Keypad7, "Keypad 7", KL_SC(KP_7), KL_KC(KP_7)},
    {Key::Keypad8, "Keypad 8", KL_SC(KP_8), KL_KC(KP_8)}, {Key::Keypad9, "Keypad 9", KL_SC(KP_9), KL_KC(KP_9)},
    {Key::KeypadPeriod, "Keypad .", KL_SC(KP_PERIOD), KL_KC(KP_PERIOD)},
    {Key::LeftCtrl, "Left Ctrl", KL_SC(LCTRL), KL_KC(LCTRL)},
    {Key::LeftShift, "Left Shift", KL_SC(LSHIFT), KL_KC(LSHIFT)},
    {Key::LeftAlt, "Left Alt", KL_SC(LALT), KL_KC(LALT)},
    {Key::LeftGui, "Left GUI", KL_SC(LGUI), KL_KC(LGUI)},
    {Key::RightCtrl, "Right Ctrl", KL_SC(RCTRL), KL_KC(RCTRL)},
    {Key::RightShift, "Right Shift", KL_SC(RSHIFT), KL_KC(RSHIFT)},
    {Key::RightAlt, "Right Alt", KL_SC(RALT), KL_KC(RALT)},
    {Key::RightGui, "Right GUI", KL_SC(RGUI), KL_KC(RGUI)},
};
#undef KL_SC
#undef KL_KC
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kKeyCount - 1, "every key has a table row");

// A few spellings people type that are not SDL's names.
struct KeyAlias {
    const char* name;
    Key key;
};
const KeyAlias kAliases[] = {{"Enter", Key::Return}, {"Esc", Key::Escape},   {"Page Up", Key::PageUp},
                             {"Page Down", Key::PageDown}, {"Left Arrow", Key::Left}, {"Right Arrow", Key::Right},
                             {"Up Arrow", Key::Up},   {"Down Arrow", Key::Down}};

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const KeyInfo& info(Key k) {
    int i = static_cast<int>(k);
    assert(i > 0 && i < kKeyCount);
    return kKeys[i - 1];
}

Key keyFromSdl(SDL_Keycode sym, SDL_Scancode sc) {
    if (sym != SDLK_UNKNOWN)
        for (const auto& k : kKeys)
            if (k.keycode == sym) return k.key;
    for (const auto& k : kKeys)
        if (k.scancode == sc) return k.key;
    return Key::None;
}

// One queued input event, from SDL or injected. Positions are bottom-left pixels.
enum class EvType { Key, MouseMove, MouseButton, Wheel, TouchBegin, TouchMove, TouchEnd, TouchCancel, Accel,
                    PadAdded, PadRemoved, PadAxis, PadButton };
struct Event {
    EvType type;
    int a = 0;           // key, button, pad device index / instance id
    int b = 0;           // pad axis / button
    bool down = false;
    long long finger = 0;
    Vec2 pos{0.0f};
    Vec2 delta{0.0f};
    Vec3 v{0.0f};
    float value = 0.0f;
};

struct Pad {
    SDL_GameController* ctrl = nullptr;
    SDL_JoystickID id = -1;
    std::array<float, kPadAxes> axes{};
    std::bitset<kPadButtons> held, down, up;
};

struct TouchSlot {
    long long finger = 0;
    Touch t;
    bool endedThisFrame = false;
};

struct State {
    InputDevice lastDevice = InputDevice::None;
    std::vector<Event> queue, applying, deferred;
    std::bitset<kKeyCount> held, down, up;
    std::bitset<3> mHeld, mDown, mUp;
    Vec2 mouse{0.0f};
    Vec2 queuedMouse{0.0f};  // where injected moves start from
    bool mouseKnown = false;  // the first injected move has no movement
    Vec2 mouseDelta{0.0f};
    float wheel = 0.0f;
    std::vector<TouchSlot> slots;
    std::vector<Touch> touches;
    bool multiTouch = true;
    bool gyro = false;
    Vec3 accel{0.0f};
    bool accelInjected = false;
    SDL_Sensor* accelSensor = nullptr;
    SDL_Sensor* gyroSensor = nullptr;
    std::vector<Pad> pads;
    int screenW = 1280, screenH = 720;
    SDL_Window* window = nullptr;
    bool sdlSubsystems = false;
    bool warnedAxis = false;
    State() {
        queue.reserve(256);
        applying.reserve(256);
        deferred.reserve(64);
        slots.reserve(kMaxTouches);
        touches.reserve(kMaxTouches);
        pads.reserve(kMaxPads);
    }
};

State& st() {
    static State s;
    return s;
}

void push(const Event& e) { st().queue.push_back(e); }

// Current window size in pixels when a window exists, else the setter's value.
void refreshScreenSize() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Window* w = st().window;
    if (!w) w = SDL_GetMouseFocus();
    if (!w) w = SDL_GetKeyboardFocus();
    if (!w) return;
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    if (pw > 0 && ph > 0) {
        st().screenW = pw;
        st().screenH = ph;
    }
}

// Window coordinates (top-left origin, possibly points on high-DPI screens) to pixels, bottom-left.
Vec2 fromWindow(int x, int y, Uint32 windowId) {
    float sx = 1.0f, sy = 1.0f;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Window* w = SDL_GetWindowFromID(windowId);
        if (!w) w = st().window;
        if (w) {
            int ww = 0, wh = 0, pw = 0, ph = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            SDL_GetWindowSizeInPixels(w, &pw, &ph);
            if (ww > 0 && wh > 0 && pw > 0 && ph > 0) {
                sx = static_cast<float>(pw) / ww;
                sy = static_cast<float>(ph) / wh;
            }
        }
    }
    return Vec2(x * sx, st().screenH - 1 - y * sy);
}

float stickValue(Sint16 raw) {
    float v = std::clamp(raw / 32767.0f, -1.0f, 1.0f);
    float m = std::abs(v);
    if (m < kStickDeadZone) return 0.0f;
    return std::copysign((m - kStickDeadZone) / (1.0f - kStickDeadZone), v);
}

Pad* padById(int id) {
    for (auto& p : st().pads)
        if (p.id == id) return &p;
    return nullptr;
}

void openPad(int deviceIndex) {
    auto& s = st();
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id >= 0 && padById(id)) return;  // already open (added twice)
    if (static_cast<int>(s.pads.size()) >= kMaxPads) {
        Log::warning("[input] too many gamepads; ignoring one");
        return;
    }
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        Log::warning(std::string("[input] cannot open gamepad: ") + SDL_GetError());
        return;
    }
    Pad p;
    p.ctrl = c;
    p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    s.pads.push_back(p);
    const char* name = SDL_GameControllerName(c);
    Log::info(std::string("[input] gamepad connected: ") + (name ? name : "unnamed"));
}

void closePad(int id) {
    auto& s = st();
    auto it = std::find_if(s.pads.begin(), s.pads.end(), [&](const Pad& p) { return p.id == id; });
    if (it == s.pads.end()) return;
    if (it->ctrl) SDL_GameControllerClose(it->ctrl);
    s.pads.erase(it);
    Log::info("[input] gamepad disconnected");
}

TouchSlot* slotOf(long long finger) {
    for (auto& sl : st().slots)
        if (sl.finger == finger) return &sl;
    return nullptr;
}

int freeFingerId() {
    for (int id = 0;; ++id) {
        bool used = false;
        for (auto& sl : st().slots) used = used || sl.t.fingerId == id;
        if (!used) return id;
    }
}

// Applies one event; returns false when it must wait for the next frame
// (a touch that began this frame ends next frame, so Began is always seen).
bool apply(const Event& e) {
    auto& s = st();
    switch (e.type) {
    case EvType::Key: {
        size_t k = static_cast<size_t>(e.a);
        if (e.down) {
            if (!s.held[k]) s.down[k] = true;
            s.held[k] = true;
            s.lastDevice = InputDevice::Keyboard;
        } else {
            if (s.held[k]) s.up[k] = true;
            s.held[k] = false;
        }
        return true;
    }
    case EvType::MouseMove:
        s.mouse = e.pos;
        s.mouseDelta += e.delta;
        return true;
    case EvType::MouseButton: {
        size_t b = static_cast<size_t>(e.a);
        if (e.down) {
            if (!s.mHeld[b]) s.mDown[b] = true;
            s.mHeld[b] = true;
        } else {
            if (s.mHeld[b]) s.mUp[b] = true;
            s.mHeld[b] = false;
        }
        return true;
    }
    case EvType::Wheel:
        s.wheel += e.value;
        return true;
    case EvType::TouchBegin: {
        if (slotOf(e.finger)) return true;  // a begin for a finger already down: keep the first
        if (static_cast<int>(s.slots.size()) >= kMaxTouches) return true;
        if (!s.multiTouch) {
            for (auto& sl : s.slots)
                if (!sl.endedThisFrame) return true;  // one finger at a time
        }
        TouchSlot sl;
        sl.finger = e.finger;
        sl.t.fingerId = freeFingerId();
        sl.t.position = e.pos;
        sl.t.phase = TouchPhase::Began;
        s.slots.push_back(sl);
        s.lastDevice = InputDevice::Touch;
        return true;
    }
    case EvType::TouchMove: {
        TouchSlot* sl = slotOf(e.finger);
        if (!sl || sl->endedThisFrame) return true;
        sl->t.deltaPosition += e.pos - sl->t.position;
        sl->t.position = e.pos;
        if (sl->t.phase != TouchPhase::Began) sl->t.phase = TouchPhase::Moved;
        return true;
    }
    case EvType::TouchEnd:
    case EvType::TouchCancel: {
        TouchSlot* sl = slotOf(e.finger);
        if (!sl || sl->endedThisFrame) return true;
        if (sl->t.phase == TouchPhase::Began) return false;
        if (e.type == EvType::TouchEnd) {
            sl->t.deltaPosition += e.pos - sl->t.position;
            sl->t.position = e.pos;
        }
        sl->t.phase = e.type == EvType::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
        sl->endedThisFrame = true;
        return true;
    }
    case EvType::Accel:
        s.accel = e.v;
        s.accelInjected = true;
        return true;
    case EvType::PadAdded:
        openPad(e.a);
        return true;
    case EvType::PadRemoved:
        closePad(e.a);
        return true;
    case EvType::PadAxis: {
        Pad* p = padById(e.a);
        if (p && e.b >= 0 && e.b < kPadAxes) p->axes[static_cast<size_t>(e.b)] = e.value;
        // A stick at rest or a trigger let go says nothing about who plays.
        if (p && std::fabs(e.value) > 0.5f) s.lastDevice = InputDevice::Gamepad;
        return true;
    }
    case EvType::PadButton: {
        Pad* p = padById(e.a);
        if (!p || e.b < 0 || e.b >= kPadButtons) return true;
        size_t b = static_cast<size_t>(e.b);
        if (e.down) {
            s.lastDevice = InputDevice::Gamepad;
            if (!p->held[b]) p->down[b] = true;
            p->held[b] = true;
        } else {
            if (p->held[b]) p->up[b] = true;
            p->held[b] = false;
        }
        return true;
    }
    }
    return true;
}

void readSensors() {
    auto& s = st();
    if (s.accelSensor && !s.accelInjected) {
        float d[3] = {0, 0, 0};
        if (SDL_SensorGetData(s.accelSensor, d, 3) == 0) {
            // SDL reports the reaction to gravity (face up: +z); we report the gravity
            // direction in device axes (face up: -z), in g.
            s.accel = Vec3(-d[0], -d[1], -d[2]) / SDL_STANDARD_GRAVITY;
        }
    }
}

void openSensors() {
    auto& s = st();
    if (!SDL_WasInit(SDL_INIT_SENSOR)) return;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        SDL_SensorType t = SDL_SensorGetDeviceType(i);
        if (t == SDL_SENSOR_ACCEL && !s.accelSensor) s.accelSensor = SDL_SensorOpen(i);
        if (t == SDL_SENSOR_GYRO && s.gyro && !s.gyroSensor) s.gyroSensor = SDL_SensorOpen(i);
    }
}

void closeSensors() {
    auto& s = st();
    if (s.accelSensor) SDL_SensorClose(s.accelSensor);
    if (s.gyroSensor) SDL_SensorClose(s.gyroSensor);
    s.accelSensor = s.gyroSensor = nullptr;
}

class InputSystem : public EngineSystem {
public:
    void pollInput() override {
        auto& s = st();
        refreshScreenSize();
        s.down.reset();
        s.up.reset();
        s.mDown.reset();
        s.mUp.reset();
        s.mouseDelta = Vec2(0.0f);
        s.wheel = 0.0f;
        for (auto& p : s.pads) {
            p.down.reset();
            p.up.reset();
        }
        std::erase_if(s.slots, [](const TouchSlot& sl) { return sl.endedThisFrame; });
        for (auto& sl : s.slots) {
            sl.t.phase = TouchPhase::Stationary;
            sl.t.deltaPosition = Vec2(0.0f);
        }
        // Events held back last frame go first, then this frame's in arrival order.
        s.applying.clear();
        s.applying.swap(s.deferred);
        s.applying.insert(s.applying.end(), s.queue.begin(), s.queue.end());
        s.queue.clear();
        for (const Event& e : s.applying)
            if (!apply(e)) s.deferred.push_back(e);
        readSensors();
        s.touches.clear();
        for (auto& sl : s.slots) s.touches.push_back(sl.t);
    }
};

InputSystem& sys() {
    static InputSystem s;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- Input

Key Input::keyFromName(std::string_view name) {
    for (const auto& k : kKeys)
        if (sameName(k.name, name)) return k.key;
    for (const auto& a : kAliases)
        if (sameName(a.name, name)) return a.key;
    return Key::None;
}

const char* Input::keyName(Key k) { return k == Key::None || k == Key::Count ? "" : info(k).name; }

bool Input::getKey(Key k) { return k > Key::None && k < Key::Count && st().held[static_cast<size_t>(k)]; }
bool Input::getKeyDown(Key k) { return k > Key::None && k < Key::Count && st().down[static_cast<size_t>(k)]; }
bool Input::getKeyUp(Key k) { return k > Key::None && k < Key::Count && st().up[static_cast<size_t>(k)]; }
bool Input::anyKeyDown() { return st().down.any() || st().mDown.any(); }
bool Input::anyKey() { return st().held.any() || st().mHeld.any(); }

Vec2 Input::mousePosition() { return st().mouse; }
static bool mouseBit(const std::bitset<3>& bits, MouseButton b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < 3 && bits[static_cast<size_t>(i)];
}
bool Input::getMouseButton(MouseButton b) { return mouseBit(st().mHeld, b); }
bool Input::getMouseButtonDown(MouseButton b) { return mouseBit(st().mDown, b); }
bool Input::getMouseButtonUp(MouseButton b) { return mouseBit(st().mUp, b); }

float Input::getAxis(std::string_view name) {
    auto& s = st();
    if (name == "Mouse X") return s.mouseDelta.x * kMouseAxisScale;
    if (name == "Mouse Y") return s.mouseDelta.y * kMouseAxisScale;
    if (name == "Mouse ScrollWheel") return s.wheel * kMouseAxisScale;
    auto keyAxis = [&](Key neg1, Key neg2, Key pos1, Key pos2, PadAxis stick, float stickSign) {
        float v = 0.0f;
        if (getKey(pos1) || getKey(pos2)) v += 1.0f;
        if (getKey(neg1) || getKey(neg2)) v -= 1.0f;
        float pad = s.pads.empty() ? 0.0f : stickSign * s.pads[0].axes[static_cast<size_t>(stick)];
        return std::abs(pad) > std::abs(v) ? pad : v;
    };
    if (name == "Horizontal") return keyAxis(Key::Left, Key::A, Key::Right, Key::D, PadAxis::LeftX, 1.0f);
    if (name == "Vertical") return keyAxis(Key::Down, Key::S, Key::Up, Key::W, PadAxis::LeftY, 1.0f);
    if (!s.warnedAxis) {
        s.warnedAxis = true;
        Log::warning("[input] unknown axis '" + std::string(name) + "'");
    }
    return 0.0f;
}

int Input::touchCount() { return static_cast<int>(st().touches.size()); }
const Touch& Input::getTouch(int i) {
    assert(i >= 0 && i < touchCount());
    return st().touches[static_cast<size_t>(i)];
}
bool Input::multiTouchEnabled() { return st().multiTouch; }
void Input::setMultiTouchEnabled(bool on) { st().multiTouch = on; }

Vec3 Input::acceleration() { return st().accel; }
bool Input::gyroEnabled() { return st().gyro; }
void Input::setGyroEnabled(bool on) {
    auto& s = st();
    s.gyro = on;
    if (!on && s.gyroSensor) {
        SDL_SensorClose(s.gyroSensor);
        s.gyroSensor = nullptr;
    } else if (on) {
        openSensors();
    }
}

int Input::gamepadCount() { return static_cast<int>(st().pads.size()); }
bool Input::gamepadConnected(int pad) { return pad >= 0 && pad < gamepadCount(); }
float Input::gamepadAxis(PadAxis a, int pad) {
    if (!gamepadConnected(pad) || a >= PadAxis::Count) return 0.0f;
    return st().pads[static_cast<size_t>(pad)].axes[static_cast<size_t>(a)];
}
bool Input::gamepadButton(PadButton b, int pad) {
    return gamepadConnected(pad) && b < PadButton::Count && st().pads[static_cast<size_t>(pad)].held[static_cast<size_t>(b)];
}
bool Input::gamepadButtonDown(PadButton b, int pad) {
    return gamepadConnected(pad) && b < PadButton::Count && st().pads[static_cast<size_t>(pad)].down[static_cast<size_t>(b)];
}
bool Input::gamepadButtonUp(PadButton b, int pad) {
    return gamepadConnected(pad) && b < PadButton::Count && st().pads[static_cast<size_t>(pad)].up[static_cast<size_t>(b)];
}

InputDevice Input::lastDevice() { return st().lastDevice; }

int Input::screenWidth() { return st().screenW; }
int Input::screenHeight() { return st().screenH; }

// ---------------------------------------------------------------- SDL events

namespace input {

void queueSdlEvent(const SDL_Event& e) {
    auto& s = st();
    Event ev{};
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID)) {
                int pw = 0, ph = 0;
                SDL_GetWindowSizeInPixels(w, &pw, &ph);
                if (pw > 0 && ph > 0) setScreenSize(pw, ph);
            } else if (e.window.data1 > 0 && e.window.data2 > 0) {
                setScreenSize(e.window.data1, e.window.data2);
            }
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys released while another window has focus never reach us.
            for (int k = 1; k < kKeyCount; ++k)
                if (s.held[static_cast<size_t>(k)]) {
                    ev.type = EvType::Key;
                    ev.a = k;
                    ev.down = false;
                    push(ev);
                }
            for (int b = 0; b < 3; ++b)
                if (s.mHeld[static_cast<size_t>(b)]) {
                    Event mb{};
                    mb.type = EvType::MouseButton;
                    mb.a = b;
                    mb.down = false;
                    push(mb);
                }
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) return;
        Key k = keyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        if (k == Key::None) return;
        ev.type = EvType::Key;
        ev.a = static_cast<int>(k);
        ev.down = e.type == SDL_KEYDOWN;
        push(ev);
        return;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches are reported as touches
        ev.type = EvType::MouseMove;
        ev.pos = fromWindow(e.motion.x, e.motion.y, e.motion.windowID);
        ev.delta = Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel));
        s.queuedMouse = ev.pos;
        s.mouseKnown = true;
        push(ev);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
              : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b < 0) return;
        // The press happens where the button is, even if no motion came first.
        Event mv{};
        mv.type = EvType::MouseMove;
        mv.pos = fromWindow(e.button.x, e.button.y, e.button.windowID);
        s.queuedMouse = mv.pos;
        s.mouseKnown = true;
        push(mv);
        ev.type = EvType::MouseButton;
        ev.a = b;
        ev.down = e.type == SDL_MOUSEBUTTONDOWN;
        push(ev);
        return;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        ev.type = EvType::Wheel;
        ev.value = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        push(ev);
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        ev.type = e.type == SDL_FINGERDOWN ? EvType::TouchBegin
                : e.type == SDL_FINGERMOTION ? EvType::TouchMove : EvType::TouchEnd;
        ev.finger = static_cast<long long>(e.tfinger.fingerId);
        ev.pos = Vec2(e.tfinger.x * s.screenW, (1.0f - e.tfinger.y) * s.screenH);
        push(ev);
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
        ev.type = EvType::PadAdded;
        ev.a = e.cdevice.which;
        push(ev);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        ev.type = EvType::PadRemoved;
        ev.a = e.cdevice.which;
        push(ev);
        return;
    case SDL_CONTROLLERAXISMOTION: {
        ev.type = EvType::PadAxis;
        ev.a = e.caxis.which;
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: ev.b = int(PadAxis::LeftX); ev.value = stickValue(e.caxis.value); break;
        case SDL_CONTROLLER_AXIS_LEFTY: ev.b = int(PadAxis::LeftY); ev.value = -stickValue(e.caxis.value); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: ev.b = int(PadAxis::RightX); ev.value = stickValue(e.caxis.value); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: ev.b = int(PadAxis::RightY); ev.value = -stickValue(e.caxis.value); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            ev.b = int(PadAxis::LeftTrigger);
            ev.value = std::clamp(e.caxis.value / 32767.0f, 0.0f, 1.0f);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            ev.b = int(PadAxis::RightTrigger);
            ev.value = std::clamp(e.caxis.value / 32767.0f, 0.0f, 1.0f);
            break;
        default: return;
        }
        push(ev);
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        static const int map[] = {
            int(PadButton::A), int(PadButton::B), int(PadButton::X), int(PadButton::Y),
            int(PadButton::Back), int(PadButton::Guide), int(PadButton::Start),
            int(PadButton::LeftStick), int(PadButton::RightStick),
            int(PadButton::LeftShoulder), int(PadButton::RightShoulder),
            int(PadButton::DPadUp), int(PadButton::DPadDown), int(PadButton::DPadLeft), int(PadButton::DPadRight)};
        if (e.cbutton.button >= sizeof(map) / sizeof(map[0])) return;
        ev.type = EvType::PadButton;
        ev.a = e.cbutton.which;
        ev.b = map[e.cbutton.button];
        ev.down = e.type == SDL_CONTROLLERBUTTONDOWN;
        push(ev);
        return;
    }
    default:
        return;
    }
}

void setSdlWindow(SDL_Window* window) {
    st().window = window;
    if (window) refreshScreenSize();
}

// ---------------------------------------------------------------- injection

void setScreenSize(int w, int h) {
    if (w <= 0 || h <= 0) {
        Log::warning("[input] ignoring screen size " + std::to_string(w) + "x" + std::to_string(h));
        return;
    }
    st().screenW = w;
    st().screenH = h;
}

void injectKey(Key k, bool down) {
    if (k <= Key::None || k >= Key::Count) return;
    Event ev{};
    ev.type = EvType::Key;
    ev.a = static_cast<int>(k);
    ev.down = down;
    push(ev);
}

static bool injectNamed(std::string_view name, bool down) {
    Key k = Input::keyFromName(name);
    if (k == Key::None) {
        Log::warning("[input] unknown key name '" + std::string(name) + "'");
        return false;
    }
    injectKey(k, down);
    return true;
}
bool injectKeyDown(std::string_view name) { return injectNamed(name, true); }
bool injectKeyUp(std::string_view name) { return injectNamed(name, false); }

void injectMouseMove(Vec2 pos) {
    auto& s = st();
    Event ev{};
    ev.type = EvType::MouseMove;
    ev.pos = pos;
    ev.delta = s.mouseKnown ? pos - s.queuedMouse : Vec2(0.0f);
    s.queuedMouse = pos;
    s.mouseKnown = true;
    push(ev);
}

void injectMouseButton(MouseButton b, bool down) {
    if (static_cast<int>(b) < 0 || b >= MouseButton::Count) return;
    Event ev{};
    ev.type = EvType::MouseButton;
    ev.a = static_cast<int>(b);
    ev.down = down;
    push(ev);
}

void injectMouseWheel(float steps) {
    Event ev{};
    ev.type = EvType::Wheel;
    ev.value = steps;
    push(ev);
}

static void injectTouch(EvType t, int fingerId, Vec2 pos) {
    Event ev{};
    ev.type = t;
    // Injected fingers live in their own id range so they never meet SDL's.
    ev.finger = -1000000LL - fingerId;
    ev.pos = pos;
    push(ev);
}
void injectTouchBegin(int fingerId, Vec2 pos) { injectTouch(EvType::TouchBegin, fingerId, pos); }
void injectTouchMove(int fingerId, Vec2 pos) { injectTouch(EvType::TouchMove, fingerId, pos); }
void injectTouchEnd(int fingerId, Vec2 pos) { injectTouch(EvType::TouchEnd, fingerId, pos); }
void injectTouchCancel(int fingerId) { injectTouch(EvType::TouchCancel, fingerId, Vec2(0.0f)); }

void injectAcceleration(Vec3 g) {
    Event ev{};
    ev.type = EvType::Accel;
    ev.v = g;
    push(ev);
}

void reset() {
    auto& s = st();
    s.queue.clear();
    s.deferred.clear();
    s.held.reset();
    s.down.reset();
    s.up.reset();
    s.mHeld.reset();
    s.mDown.reset();
    s.mUp.reset();
    s.mouse = s.queuedMouse = s.mouseDelta = Vec2(0.0f);
    s.mouseKnown = false;
    s.wheel = 0.0f;
    s.slots.clear();
    s.touches.clear();
    s.accel = Vec3(0.0f);
    s.accelInjected = false;
    s.lastDevice = InputDevice::None;
    for (auto& p : s.pads) {
        p.held.reset();
        p.down.reset();
        p.up.reset();
        p.axes.fill(0.0f);
    }
    s.warnedAxis = false;
}

// ---------------------------------------------------------------- module

void install() {
    auto& s = st();
    if (!s.sdlSubsystems) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) {
            s.sdlSubsystems = true;
        } else {
            Log::warning(std::string("[input] no gamepads or sensors: ") + SDL_GetError());
        }
    }
    openSensors();
    Engine::removeSystem(&sys());
    Engine::addSystem(&sys(), -100);
}

void shutdown() {
    auto& s = st();
    Engine::removeSystem(&sys());
    // After SDL_Quit the handles are gone already; closing them again would touch freed memory.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& p : s.pads)
            if (p.ctrl) SDL_GameControllerClose(p.ctrl);
    s.pads.clear();
    if (SDL_WasInit(SDL_INIT_SENSOR)) closeSensors();
    s.accelSensor = s.gyroSensor = nullptr;
    s.window = nullptr;
    reset();
    if (s.sdlSubsystems) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
        s.sdlSubsystems = false;
    }
}

}  // namespace input
}  // namespace eng
