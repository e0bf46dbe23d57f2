/*
 * Brings the engine up and down without a visible window, through two independent pairs of calls.
 * The headless pair resets global engine state on both sides, so runs can follow one another in
 * one process. The offscreen pair handles just the platform layer and the window.
 */
#include "engine/startup/startup.h"

#include <cstdlib>

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/render_module.h"
#include "engine/spline/spline_module.h"

namespace eng {

void startHeadless(const HeadlessSetup& s) {
    Log::setQuiet(s.quietLog);
    Engine::shutdown();
    Resources::clear();
    Resources::setSearchPaths(s.searchPaths);
    Engine::init();
    Layers::reset();
    if (s.physics) {
        physics::install();
        Physics::resetSettings();
    }
    if (s.splines) spline::install();
    render::registerComponents();
    if (s.audio) audio::install(true);
}

void stopHeadless() {
    Engine::shutdown();
    audio::shutdown();
    physics::shutdown();
    Physics::resetSettings();
    Resources::clear();
}

bool openOffscreenWindow(int w, int h) {
    // The final 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.width = w;
    o.height = h;
    o.hidden = true;
    o.vsync = false;
    if (!platform::install(true)) return false;
    if (Window::open(o)) return true;
    // A failed open undoes the platform install, so false leaves nothing to close.
    platform::shutdown();
    return false;
}

void closeOffscreenWindow() {
    Window::close();
    platform::shutdown();
}

}  // namespace eng
