#pragma once
// Mesa's driver libraries are unloaded when the last GL context goes, before
// the leak check at exit: the memory their globals still point to then looks
// leaked, with a stack that can no longer be named. Tests that open a GL
// context call this once it is open: every library loaded by then stays
// resident, so that memory stays reachable and is not reported.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/startup/startup.h"

inline void keepGlDriversResident() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

/// The GL tests' window: SDL's offscreen (EGL) driver, a runtime folder of
/// their own, a quiet log; false when this machine has no GL 3.3 context.
inline bool openTestGlWindow(int w, int h, const std::filesystem::path& runtimeDir) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::filesystem::create_directories(runtimeDir);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    eng::Log::setQuiet(true);
    if (!eng::openOffscreenWindow(w, h)) return false;
    keepGlDriversResident();
    return true;
}
