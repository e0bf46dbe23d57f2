#include "engine/platform/idle_throttle.h"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include "engine/core/scene_manager.h"
#include "engine/platform/platform.h"

namespace eng {
namespace {
uint64_t gLastFrame = 0;
double gSlept = 0.0;

double secondsSince(uint64_t t) {
    return double(SDL_GetPerformanceCounter() - t) / double(SDL_GetPerformanceFrequency());
}
}  // namespace

int IdleThrottle::frameRateCap() {
    const nlohmann::json& s = SceneManager::settings();
    if (!s.is_object()) return 0;
    auto it = s.find("frameRateCap");
    if (it == s.end() || !it->is_number()) return 0;
    const double v = it->get<double>();
    return v >= 1.0 && v <= 1000.0 ? int(v) : 0;
}

bool IdleThrottle::beforeFrame() {
    if (!Platform::hasFocus() || !Platform::windowVisible()) {
        const uint64_t t0 = SDL_GetPerformanceCounter();
        SDL_WaitEventTimeout(nullptr, 250);  // leaves the event queued for pumpEvents
        Platform::pumpEvents();
        gSlept += secondsSince(t0);
        if (!Platform::hasFocus() || !Platform::windowVisible()) return false;
    }
    if (const int cap = frameRateCap(); cap > 0 && gLastFrame != 0) {
        const double rest = 1.0 / cap - secondsSince(gLastFrame);
        if (rest > 0.0005) {
            SDL_Delay(Uint32(rest * 1000.0));
            gSlept += rest;
        }
    }
    gLastFrame = SDL_GetPerformanceCounter();
    return true;
}

double IdleThrottle::secondsSlept() { return gSlept; }

}  // namespace eng
