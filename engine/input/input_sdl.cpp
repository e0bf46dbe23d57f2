// SDL events translated into queued input events.
#include "engine/input/detail/input_sdl.h"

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

namespace eng::input_detail {

// Current window size in pixels when a window exists, else the setter's value.
void refreshScreenSize() {
    // Without SDL video there is no window to ask, and the size given to setScreenSize stays in
    // force.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Window* w = st().window;
    // The window set through setSdlWindow comes first; otherwise the one under the mouse, then the
    // one with keyboard focus. If none is found, the stored size is kept.
    if (!w) w = SDL_GetMouseFocus();
    if (!w) w = SDL_GetKeyboardFocus();
    if (!w) return;
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    // The sizes start at 0, so a query that yields nothing leaves the last good size in place.
    if (pw > 0 && ph > 0) {
        st().screenW = pw;
        st().screenH = ph;
    }
}

// Window coordinates (top-left origin, possibly points on high-DPI screens) to pixels, bottom-left.
Vec2 fromWindow(int x, int y, Uint32 windowId) {
    // With no window or no usable size the scale stays 1, treating window units as pixels.
    float sx = 1.0f, sy = 1.0f;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Window* w = SDL_GetWindowFromID(windowId);
        if (!w) w = st().window;
        if (w) {
            int ww = 0, wh = 0, pw = 0, ph = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            SDL_GetWindowSizeInPixels(w, &pw, &ph);
            // Guards the divisions below. A window of 800x600 points backed by 1600x1200 pixels
            // gives a scale of 2 on both axes.
            if (ww > 0 && wh > 0 && pw > 0 && ph > 0) {
                sx = static_cast<float>(pw) / ww;
                sy = static_cast<float>(ph) / wh;
            }
        }
    }
    // The minus one maps the top row to the highest pixel index and the bottom row to 0. With a
    // scale of 2 and a height of 1200, the point (100, 50) becomes (200, 1099).
    return Vec2(x * sx, st().screenH - 1 - y * sy);
}

float stickValue(Sint16 raw) {
    // The negative side of Sint16 reaches one further than the positive, so -32768 would give
    // slightly less than -1 without the clamp.
    float v = std::clamp(raw / 32767.0f, -1.0f, 1.0f);
    float m = std::abs(v);
    if (m < kStickDeadZone) return 0.0f;
    // Rescales what lies beyond the dead zone to 0..1, so output grows from 0 at its edge instead
    // of jumping, and full deflection still gives exactly 1. The sign is taken from v because m
    // has lost it.
    return std::copysign((m - kStickDeadZone) / (1.0f - kStickDeadZone), v);
}

// Searches by SDL instance id, not device index. The pointer leads into the pads list, so do not
// keep it across openPad or closePad, which change that list.
Pad* padById(int id) {
    for (auto& p : st().pads)
        if (p.id == id) return &p;
    return nullptr;
}

// Takes SDL's device index, which is valid for opening a device but shifts as devices come and go.
// The stored id is the instance id, which stays fixed while the pad is connected.
void openPad(int deviceIndex) {
    auto& s = st();
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id >= 0 && padById(id)) return;  // already open (added twice)
    // Checked after the duplicate test, so a repeated add of an open pad does not log this warning
    // when the list is full.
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
    // Asked from the opened controller, because this is the id that later axis, button and removal
    // events carry.
    p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    s.pads.push_back(p);
    // SDL may have no name for the controller and return null, which must not be appended to a
    // std::string.
    const char* name = SDL_GameControllerName(c);
    Log::info(std::string("[input] gamepad connected: ") + (name ? name : "unnamed"));
}

void closePad(int id) {
    auto& s = st();
    auto it = std::find_if(s.pads.begin(), s.pads.end(), [&](const Pad& p) { return p.id == id; });
    // An unknown id is normal here, for example a pad refused for exceeding kMaxPads.
    if (it == s.pads.end()) return;
    // The handle is closed before the erase, which drops the record that holds it.
    if (it->ctrl) SDL_GameControllerClose(it->ctrl);
    s.pads.erase(it);
    Log::info("[input] gamepad disconnected");
}

}  // namespace eng::input_detail

namespace eng {

using namespace input_detail;

// ---------------------------------------------------------------- SDL events

namespace input {

// Translates one SDL event into zero or more queued ones. Held state is not touched here; it is
// just read when focus is lost. The screen size and the last queued mouse position change at once,
// so later events in the same batch are converted with the new values.
void queueSdlEvent(const SDL_Event& e) {
    auto& s = st();
    Event ev{};
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED) {
                // The pixel size is preferred, since data1 and data2 are in window units; they
                // serve when the window can no longer be found.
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
                        // A release is queued for each held key, so it passes through the queue
                        // like a real one.
                        ev.type = EvType::Key;
                        ev.a = k;
                        ev.down = false;
                        push(ev);
                    }
                // Codes 0 to 2 are the left, right and middle buttons, as mapped in the button
                // case below.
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
            // Auto-repeat is dropped, so holding a key counts as a single press.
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
            // SDL's y grows downward and ours upward, so moving up by 5 arrives as yrel -5 and is
            // stored as +5.
            ev.delta = Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel));
            // Kept in step with real motion so that a later injected move measures its delta from
            // here.
            s.queuedMouse = ev.pos;
            s.mouseKnown = true;
            push(ev);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            // SDL numbers the buttons left, middle, right from 1, so the codes are mapped by hand.
            // Others, such as side buttons, give -1 and are dropped.
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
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
            // preciseY keeps the fractions sent by smooth wheels and trackpads. Flipped scrolling
            // is negated to undo the system's reversal, so -1.5 becomes 1.5.
            ev.value =
                e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            push(ev);
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Motion and up events need the same finger id as the down event, which SDL provides
            // while the finger stays on the screen.
            ev.type = e.type == SDL_FINGERDOWN     ? EvType::TouchBegin
                      : e.type == SDL_FINGERMOTION ? EvType::TouchMove
                                                   : EvType::TouchEnd;
            ev.finger = static_cast<long long>(e.tfinger.fingerId);
            // SDL gives touches as fractions of the window from its top left. On a 1280x720
            // screen, (0.25, 0.25) becomes (320, 540).
            ev.pos = Vec2(e.tfinger.x * s.screenW, (1.0f - e.tfinger.y) * s.screenH);
            push(ev);
            return;
        }
        case SDL_CONTROLLERDEVICEADDED:
            ev.type = EvType::PadAdded;
            // For an added device, which is the device index that openPad expects; for a removed
            // one, it is the instance id that closePad expects.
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
                case SDL_CONTROLLER_AXIS_LEFTX:
                    ev.b = int(PadAxis::LeftX);
                    ev.value = stickValue(e.caxis.value);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    ev.b = int(PadAxis::LeftY);
                    // SDL reports a stick pushed up as negative, so both vertical axes are negated
                    // to make up positive.
                    ev.value = -stickValue(e.caxis.value);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX:
                    ev.b = int(PadAxis::RightX);
                    ev.value = stickValue(e.caxis.value);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    ev.b = int(PadAxis::RightY);
                    ev.value = -stickValue(e.caxis.value);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    ev.b = int(PadAxis::LeftTrigger);
                    // Triggers rest at 0 and move one way, so they are limited to 0..1 and get no
                    // dead zone.
                    ev.value = std::clamp(e.caxis.value / 32767.0f, 0.0f, 1.0f);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    ev.b = int(PadAxis::RightTrigger);
                    ev.value = std::clamp(e.caxis.value / 32767.0f, 0.0f, 1.0f);
                    break;
                default:
                    return;
            }
            push(ev);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // Indexed by SDL's controller button number, so the entries must stay in SDL's order,
            // from A at 0 to D-pad right at 14.
            static const int map[] = {int(PadButton::A),
                                      int(PadButton::B),
                                      int(PadButton::X),
                                      int(PadButton::Y),
                                      int(PadButton::Back),
                                      int(PadButton::Guide),
                                      int(PadButton::Start),
                                      int(PadButton::LeftStick),
                                      int(PadButton::RightStick),
                                      int(PadButton::LeftShoulder),
                                      int(PadButton::RightShoulder),
                                      int(PadButton::DPadUp),
                                      int(PadButton::DPadDown),
                                      int(PadButton::DPadLeft),
                                      int(PadButton::DPadRight)};
            // Buttons numbered 15 and up, such as paddles, have no entry and are ignored.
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
    // The size is read right away instead of waiting for a resize event. Passing null forgets the
    // window but keeps the last size.
    if (window) refreshScreenSize();
}

}  // namespace input

}  // namespace eng
