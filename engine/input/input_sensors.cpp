// Accelerometer and gyroscope.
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

namespace eng::input_detail {

void readSensors() {
    auto& s = st();
    // An injected acceleration takes precedence over the sensor until input::reset clears the
    // flag.
    if (s.accelSensor && !s.accelInjected) {
        float d[3] = {0, 0, 0};
        // If the read fails, the previous value stays. SDL reports m/s², so dividing by standard
        // gravity turns 9.80665 into 1 g.
        if (SDL_SensorGetData(s.accelSensor, d, 3) == 0) {
            // SDL reports the reaction to gravity (face up: +z); we report the gravity
            // direction in device axes (face up: -z), in g.
            s.accel = Vec3(-d[0], -d[1], -d[2]) / SDL_STANDARD_GRAVITY;
        }
    }
}

// Can be called repeatedly: a sensor already open is kept, and the first of each type that opens
// is used. The gyroscope is opened just when enabled.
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
    // Nulling both handles prevents a second close and lets openSensors open them again.
    s.accelSensor = s.gyroSensor = nullptr;
}

}  // namespace eng::input_detail

namespace eng {

using namespace input_detail;

Vec3 Input::acceleration() { return st().accel; }
bool Input::gyroEnabled() { return st().gyro; }
void Input::setGyroEnabled(bool on) {
    auto& s = st();
    s.gyro = on;
    // Switching off closes the gyroscope at once; the accelerometer is untouched.
    if (!on && s.gyroSensor) {
        SDL_SensorClose(s.gyroSensor);
        s.gyroSensor = nullptr;
    } else if (on) {
        // If sensors are not initialised yet, this opens nothing, but the stored wish is honoured
        // by a later openSensors call.
        openSensors();
    }
}

}  // namespace eng
