// Input state and the system that applies queued events once per frame. The key
// table, SDL translation, injection and sensors are in the input_*.cpp beside it.
#include "engine/input/input.h"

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
#include "engine/input/detail/input_state.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"

namespace eng::input_detail {

// Gathers input events into one shared state once per frame and answers the static queries from
// it. Events wait in the state's queue until pollInput clears the one-frame flags, applies the
// events in order and rebuilds the public touch list. The Input getters only read that result, so
// their answers stay the same between two polls. install registers the system with the engine, and
// shutdown removes it before releasing the pads, sensors and SDL subsystems. The state is built on
// the first call to st() and lives until the program exits.
State& st() {
    static State s;
    return s;
}

namespace {

// The pointer goes into the slots vector, so it holds only until a slot is added or erased. A slot
// that ended this frame is still found; callers check endedThisFrame themselves.
TouchSlot* slotOf(long long finger) {
    for (auto& sl : st().slots)
        if (sl.finger == finger) return &sl;
    return nullptr;
}

// Gives the lowest id no slot uses: with ids 0 and 2 taken it returns 1. Slots that ended this
// frame still hold their id, so it is not reused until the next poll erases them.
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
                // The edge is set only when the held state changes, so a repeated press event
                // gives no second "down". A press and release within one poll leaves both down and
                // up set with held false, so a quick tap is not lost.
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
            // Movement adds up while the position is replaced: two moves of 3 and 4 pixels give a
            // delta of 7 and the last position.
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
            // Ended slots count towards the limit too. A finger refused here gets no slot, so its
            // later moves and end find nothing and are ignored.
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
            // Summed against the last known position, so several moves in one frame give the whole
            // path: x going 10, 15, 20 gives a delta of 10.
            sl->t.deltaPosition += e.pos - sl->t.position;
            sl->t.position = e.pos;
            // Began wins over Moved: a finger that lands and moves in the same frame still reports
            // Began, with a non-zero delta.
            if (sl->t.phase != TouchPhase::Began) sl->t.phase = TouchPhase::Moved;
            return true;
        }
        case EvType::TouchEnd:
        case EvType::TouchCancel: {
            TouchSlot* sl = slotOf(e.finger);
            if (!sl || sl->endedThisFrame) return true;
            // False makes pollInput keep the event in deferred. By the next poll the phase has
            // been set to Stationary before events are applied, so the same event then goes
            // through: a tap within one frame reads Began, then Ended.
            if (sl->t.phase == TouchPhase::Began) return false;
            // A cancel leaves the touch at its last known position; only a real end takes the
            // event's position.
            if (e.type == EvType::TouchEnd) {
                sl->t.deltaPosition += e.pos - sl->t.position;
                sl->t.position = e.pos;
            }
            sl->t.phase = e.type == EvType::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
            // The slot stays for this frame so that the last phase can be read; the next poll
            // erases it.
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
            // The button index comes from the event, and bitset's operator[] does no range check,
            // so it is tested before use.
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

class InputSystem : public EngineSystem {
  public:
    // The order matters: one-frame flags and sums are cleared first, then slots that ended last
    // frame go, then the events are applied, and the touch list is copied last so it shows their
    // result.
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
            // A touch with no event this frame keeps this phase and a zero delta, which is how a
            // resting finger is reported.
            sl.t.phase = TouchPhase::Stationary;
            sl.t.deltaPosition = Vec2(0.0f);
        }
        // Events held back last frame go first, then this frame's in arrival order.
        s.applying.clear();
        // The swap also leaves deferred empty, so events held back during the loop below go into a
        // different vector from the one being walked.
        s.applying.swap(s.deferred);
        s.applying.insert(s.applying.end(), s.queue.begin(), s.queue.end());
        s.queue.clear();
        for (const Event& e : s.applying)
            if (!apply(e)) s.deferred.push_back(e);
        readSensors();
        s.touches.clear();
        // Copies in slot order, including touches that ended this frame, so callers see Ended or
        // Canceled once.
        for (auto& sl : s.slots) s.touches.push_back(sl.t);
    }
};

// One instance with a fixed address, so install and shutdown hand the engine the same pointer.
InputSystem& sys() {
    static InputSystem s;
    return s;
}

}  // namespace

}  // namespace eng::input_detail

namespace eng {

using namespace input_detail;

// ---------------------------------------------------------------- Input

bool Input::getKey(Key k) {
    // None and out-of-range values read as not held, so an unknown key name gives false instead of
    // a bad index.
    return k > Key::None && k < Key::Count && st().held[static_cast<size_t>(k)];
}
bool Input::getKeyDown(Key k) {
    return k > Key::None && k < Key::Count && st().down[static_cast<size_t>(k)];
}
bool Input::getKeyUp(Key k) {
    return k > Key::None && k < Key::Count && st().up[static_cast<size_t>(k)];
}
bool Input::anyKeyDown() { return st().down.any() || st().mDown.any(); }
bool Input::anyKey() { return st().held.any() || st().mHeld.any(); }

Vec2 Input::mousePosition() { return st().mouse; }
// The int overloads cast any number to MouseButton, so the range is checked here for all three
// queries.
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
    // Opposite keys cancel to 0. The first pad's stick replaces the key value only when it is
    // pushed further: no key and a stick at 0.4 gives 0.4, while a held key (1) beats a stick at
    // -0.4.
    auto keyAxis = [&](Key neg1, Key neg2, Key pos1, Key pos2, PadAxis stick, float stickSign) {
        float v = 0.0f;
        if (getKey(pos1) || getKey(pos2)) v += 1.0f;
        if (getKey(neg1) || getKey(neg2)) v -= 1.0f;
        float pad = s.pads.empty() ? 0.0f : stickSign * s.pads[0].axes[static_cast<size_t>(stick)];
        return std::abs(pad) > std::abs(v) ? pad : v;
    };
    if (name == "Horizontal")
        return keyAxis(Key::Left, Key::A, Key::Right, Key::D, PadAxis::LeftX, 1.0f);
    if (name == "Vertical")
        return keyAxis(Key::Down, Key::S, Key::Up, Key::W, PadAxis::LeftY, 1.0f);
    if (!s.warnedAxis) {
        // One flag serves all names, so after the first unknown axis any other unknown name gives
        // 0 silently.
        s.warnedAxis = true;
        Log::warning("[input] unknown axis '" + std::string(name) + "'");
    }
    return 0.0f;
}

int Input::touchCount() { return static_cast<int>(st().touches.size()); }
// The reference points into the list that the next poll rebuilds; copy the touch to keep it
// longer.
const Touch& Input::getTouch(int i) {
    assert(i >= 0 && i < touchCount());
    return st().touches[static_cast<size_t>(i)];
}
bool Input::multiTouchEnabled() { return st().multiTouch; }
// Only new touches are affected: fingers already down when this is turned off stay until they end.
void Input::setMultiTouchEnabled(bool on) { st().multiTouch = on; }

int Input::gamepadCount() { return static_cast<int>(st().pads.size()); }
bool Input::gamepadConnected(int pad) { return pad >= 0 && pad < gamepadCount(); }
float Input::gamepadAxis(PadAxis a, int pad) {
    if (!gamepadConnected(pad) || a >= PadAxis::Count) return 0.0f;
    return st().pads[static_cast<size_t>(pad)].axes[static_cast<size_t>(a)];
}
bool Input::gamepadButton(PadButton b, int pad) {
    return gamepadConnected(pad) && b < PadButton::Count &&
           st().pads[static_cast<size_t>(pad)].held[static_cast<size_t>(b)];
}
bool Input::gamepadButtonDown(PadButton b, int pad) {
    return gamepadConnected(pad) && b < PadButton::Count &&
           st().pads[static_cast<size_t>(pad)].down[static_cast<size_t>(b)];
}
bool Input::gamepadButtonUp(PadButton b, int pad) {
    return gamepadConnected(pad) && b < PadButton::Count &&
           st().pads[static_cast<size_t>(pad)].up[static_cast<size_t>(b)];
}

InputDevice Input::lastDevice() { return st().lastDevice; }

int Input::screenWidth() { return st().screenW; }
int Input::screenHeight() { return st().screenH; }

namespace input {

// ---------------------------------------------------------------- module

void install() {
    auto& s = st();
    if (!s.sdlSubsystems) {
        // A failure is only logged; keyboard, mouse and touch work without these subsystems, and
        // the next install tries again.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) {
            s.sdlSubsystems = true;
        } else {
            Log::warning(std::string("[input] no gamepads or sensors: ") + SDL_GetError());
        }
    }
    openSensors();
    // Removing first keeps a repeated install from registering the system twice.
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
    // The pads are dropped even when SDL is already down, so no stale controller handle stays in
    // the state.
    s.pads.clear();
    if (SDL_WasInit(SDL_INIT_SENSOR)) closeSensors();
    s.accelSensor = s.gyroSensor = nullptr;
    s.window = nullptr;
    reset();
    // SDL counts subsystem starts, so quit is called only to match a start that succeeded in
    // install, and after the handles are closed.
    if (s.sdlSubsystems) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
        s.sdlSubsystems = false;
    }
}

}  // namespace input

}  // namespace eng
