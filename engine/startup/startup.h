#pragma once
// The engine's start-ups outside the game: headless (tests, benchmarks, tools
// that step the world without a window) and an offscreen GL window (screenshot
// tools, GL tests). The game itself starts through app/modules.
#include <filesystem>
#include <vector>

namespace eng {

struct HeadlessSetup {
    std::vector<std::filesystem::path> searchPaths;  ///< asset folders, searched in order
    bool physics = true;                             ///< the physics module, with default settings
    bool splines = true;                             ///< the spline module
    bool audio = true;                               ///< the null audio backend
    bool quietLog = true;  ///< no log lines on standard error (they are still kept)
};

/// A fresh engine with nothing left from an earlier one: the frame loop,
/// resources, layers and physics settings are reset, then the modules set up
/// with the render components (drawn by the null backend unless a GL renderer
/// is installed) and null audio.
void startHeadless(const HeadlessSetup& s);
/// Takes down what startHeadless set up (engine, audio, physics, resources).
void stopHeadless();

/// A hidden w x h window with a current OpenGL 3.3 context on SDL's offscreen
/// driver (unless SDL_VIDEODRIVER names another), no vsync. False (and a log
/// line) when no context can be made.
bool openOffscreenWindow(int w, int h);
/// Closes it and the platform layer.
void closeOffscreenWindow();

}  // namespace eng
