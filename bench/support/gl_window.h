#pragma once
// The hidden 1280x720 OpenGL window the rendered benchmarks draw into: Xvfb's
// display when there is one, SDL's offscreen driver (EGL on llvmpipe) otherwise.
#include <cstdlib>

#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"

namespace bench_support {

/// Opens the window on the first call; later calls return the first call's answer.
inline bool openHiddenGlWindow(int width = 1280, int height = 720) {
    static const bool opened = [&] {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        eng::WindowOptions wo;
        wo.width = width;
        wo.height = height;
        wo.vsync = false;
        wo.hidden = true;
        return eng::platform::install(true) && eng::Window::open(wo);
    }();
    return opened;
}

}  // namespace bench_support
