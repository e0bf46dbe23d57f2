// Synthetic input for the script harness and tests, and the reset between them.
#include "engine/input/input_inject.h"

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
#include "engine/input/input_module.h"

namespace eng {

using namespace input_detail;

namespace input {

// ---------------------------------------------------------------- injection

void setScreenSize(int w, int h) {
    // A zero or negative size is refused and the old one kept, because touch positions are
    // multiplied by this size and mouse y is flipped against its height.
    if (w <= 0 || h <= 0) {
        Log::warning("[input] ignoring screen size " + std::to_string(w) + "x" + std::to_string(h));
        return;
    }
    st().screenW = w;
    st().screenH = h;
}

void injectKey(Key k, bool down) {
    // Values outside the real keys are dropped without a log line. The number stored in the event
    // is the same one that indexes the held-key bits, so None and Count must not get through.
    if (k <= Key::None || k >= Key::Count) return;
    Event ev{};
    ev.type = EvType::Key;
    ev.a = static_cast<int>(k);
    ev.down = down;
    push(ev);
}

static bool injectNamed(std::string_view name, bool down) {
    // The lookup ignores case and also accepts the aliases, so "enter" and "Return" both inject
    // Key::Return.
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
    // The delta is taken from the last queued position, not the last applied one, so several moves
    // queued in a row each carry their own step. A first move to (100, 100) has delta 0; a second
    // to (130, 90) has delta (30, -10).
    ev.delta = s.mouseKnown ? pos - s.queuedMouse : Vec2(0.0f);
    s.queuedMouse = pos;
    s.mouseKnown = true;
    push(ev);
}

void injectMouseButton(MouseButton b, bool down) {
    // The code is checked at both ends because the enum value is cast to int and stored as is.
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
// A cancel has no position of its own, so the event carries (0, 0).
void injectTouchCancel(int fingerId) { injectTouch(EvType::TouchCancel, fingerId, Vec2(0.0f)); }

void injectAcceleration(Vec3 g) {
    Event ev{};
    ev.type = EvType::Accel;
    ev.v = g;
    push(ev);
}

// Clears state directly instead of queueing releases, so no up edges are produced. The window,
// screen size, open sensors and gyro setting are left as they are.
void reset() {
    auto& s = st();
    // Both lists must go; an event left in either would belong to the time before the reset.
    s.queue.clear();
    s.deferred.clear();
    s.held.reset();
    s.down.reset();
    s.up.reset();
    s.mHeld.reset();
    s.mDown.reset();
    s.mUp.reset();
    s.mouse = s.queuedMouse = s.mouseDelta = Vec2(0.0f);
    // With the position unknown again, the next injected move has zero delta instead of a jump
    // from (0, 0).
    s.mouseKnown = false;
    s.wheel = 0.0f;
    s.slots.clear();
    s.touches.clear();
    s.accel = Vec3(0.0f);
    // Clearing this lets readSensors take values from the hardware again.
    s.accelInjected = false;
    s.lastDevice = InputDevice::None;
    // Pads stay in the list with their controllers open, since they are still plugged in; just
    // their buttons and axes go back to rest.
    for (auto& p : s.pads) {
        p.held.reset();
        p.down.reset();
        p.up.reset();
        p.axes.fill(0.0f);
    }
    s.warnedAxis = false;
}

}  // namespace input

}  // namespace eng
