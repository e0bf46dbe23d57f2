#pragma once
// Private to engine/input: the input state the parts of the module share (key
// table, SDL translation, injection, sensors and the per-frame system).
#include <SDL.h>

#include <array>
#include <bitset>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace eng::input_detail {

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

/// The key table's row of a key (not None or Count).
const KeyInfo& info(Key k);
/// The key of an SDL key event (by key code, then scan code); None when unknown.
Key keyFromSdl(SDL_Keycode sym, SDL_Scancode sc);
/// Names compared without case.
bool sameName(std::string_view a, std::string_view b);

// One queued input event, from SDL or injected. Positions are bottom-left pixels.
enum class EvType {
    Key,
    MouseMove,
    MouseButton,
    Wheel,
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    Accel,
    PadAdded,
    PadRemoved,
    PadAxis,
    PadButton
};
struct Event {
    EvType type;
    int a = 0;  // key, button, pad device index / instance id
    int b = 0;  // pad axis / button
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
    Vec2 queuedMouse{0.0f};   // where injected moves start from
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

State& st();
inline void push(const Event& e) { st().queue.push_back(e); }

// SDL translation (input_sdl.cpp).
void refreshScreenSize();
Vec2 fromWindow(int x, int y, Uint32 windowId);
float stickValue(Sint16 raw);
Pad* padById(int id);
void openPad(int deviceIndex);
void closePad(int id);

// Sensors (input_sensors.cpp).
void readSensors();
void openSensors();
void closeSensors();

}  // namespace eng::input_detail
