#pragma once
// The game window with its OpenGL 3.3 core context (SDL2). One window per run.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct WindowOptions {
    std::string title = "Kerbline";
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;  ///< tests and benchmarks render without showing the window
};

class Window {
  public:
    /// Opens the window and makes its GL context current. False (and a log line) on failure.
    static bool open(const WindowOptions& o);
    static void close();
    static bool isOpen();
    /// Size in window coordinates and in drawable pixels (they differ on high-DPI screens).
    static Vec2 size();
    static Vec2 drawableSize();
    static void setFullscreen(bool on);
    static bool fullscreen();
    static void setVsync(bool on);
    /// Resizes the window (window coordinates); ignored while full screen.
    static void setSize(int w, int h);
    /// Sizes of the window's display modes, largest first, without repeats.
    static std::vector<Vec2> displayModes();
    static void setTitle(const std::string& t);
    /// Shows the frame drawn since the last swap.
    static void swap();
    /// The largest size within maxW x maxH with the aspect of w x h (w x h itself when it fits).
    static Vec2 fitSize(int w, int h, int maxW, int maxH);
};

}  // namespace eng
