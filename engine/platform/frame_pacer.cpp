#include "engine/platform/frame_pacer.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/time.h"

namespace eng {

FramePacer::FramePacer()
    : mStart(SDL_GetPerformanceCounter()),
      mLast(mStart),
      mFreq(std::max<uint64_t>(SDL_GetPerformanceFrequency(), 1)) {}

float FramePacer::tick() {
    const int fps = Time::targetFrameRate();
    uint64_t now = SDL_GetPerformanceCounter();
    if (fps > 0) {
        const uint64_t budget = mFreq / uint64_t(fps);
        const uint64_t due = mLast + budget;
        // Sleep most of the wait, spin the last millisecond for accuracy.
        while (now < due) {
            const double left = double(due - now) / double(mFreq);
            if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000.0));
            now = SDL_GetPerformanceCounter();
        }
    }
    double dt = double(now - mLast) / double(mFreq);
    mLast = now;
    return float(std::min(dt, 0.25));
}

double FramePacer::elapsed() const {
    return double(SDL_GetPerformanceCounter() - mStart) / double(mFreq);
}

}  // namespace eng
