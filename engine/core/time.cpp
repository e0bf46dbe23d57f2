/*
 * Holds the scaled, fixed-step and real-time clocks in one state object read through static
 * getters. Time::Internal moves them: beginFrame() adds a frame's times to the running sums, and
 * advanceFixed() moves the physics clock. While the fixed-step flag is set, deltaTime() and time()
 * answer from the fixed values.
 */
#include "engine/core/time.h"

#include <cmath>

#include "engine/core/detail/time_internal.h"
#include "engine/core/log.h"

namespace eng {
namespace {
struct TimeState {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    // Summed in double and narrowed in the getter. A float at 262144 has steps of 0.03125, so
    // adding 0.01 to it would change nothing.
    double time = 0.0;
    double fixedTime = 0.0;
    float fixedDelta = 0.02f;
    float maxDelta = 0.333f;
    float scale = 1.0f;
    double realtime = 0.0;
    double levelLoadTime = 0.0;
    long long frames = 0;
    int targetFps = -1;
    bool inFixed = false;
};
TimeState& ts() {
    static TimeState s;
    return s;
}
}  // namespace

float Time::deltaTime() { return ts().inFixed ? ts().fixedDelta : ts().delta; }
float Time::unscaledDeltaTime() { return ts().unscaledDelta; }
float Time::time() { return static_cast<float>(ts().inFixed ? ts().fixedTime : ts().time); }
float Time::fixedDeltaTime() { return ts().fixedDelta; }
void Time::setFixedDeltaTime(float dt) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negatives.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        Log::warning("[core] refused physics step length");
        return;
    }
    ts().fixedDelta = dt;
}
float Time::maximumDeltaTime() { return ts().maxDelta; }
float Time::timeScale() { return ts().scale; }
void Time::setTimeScale(float s) {
    if (!(s >= 0.0f) || !std::isfinite(s)) {
        Log::warning("[core] refused time scale");
        return;
    }
    ts().scale = s;
}
float Time::realtimeSinceStartup() { return static_cast<float>(ts().realtime); }
// Subtracts before narrowing, which keeps small differences exact late in a run: 100000.25 -
// 100000.0 gives 0.25.
float Time::timeSinceLevelLoad() { return static_cast<float>(ts().time - ts().levelLoadTime); }
long long Time::frameCount() { return ts().frames; }
int Time::targetFrameRate() { return ts().targetFps; }
void Time::setTargetFrameRate(int fps) { ts().targetFps = fps; }
bool Time::inFixedStep() { return ts().inFixed; }

void Time::Internal::reset() { ts() = TimeState{}; }
// scaledDt arrives with scaling and clamping done; neither scale nor maxDelta is applied here.
void Time::Internal::beginFrame(float realDt, float scaledDt) {
    auto& s = ts();
    s.unscaledDelta = realDt;
    s.realtime += realDt;
    s.delta = scaledDt;
    s.time += scaledDt;
    s.frames += 1;
}
void Time::Internal::setInFixedStep(bool on) { ts().inFixed = on; }
void Time::Internal::advanceFixed(float dt) { ts().fixedTime += dt; }
void Time::Internal::sceneLoaded() { ts().levelLoadTime = ts().time; }

}  // namespace eng
