#pragma once
// Operating-system services: events, the user data folder, opening addresses.
#include <string>

namespace eng {

class Platform {
  public:
    /// Starts SDL's event and timer parts (safe to call twice).
    static bool init();
    static void shutdown();
    /// Handles pending OS events: focus lost / regained become
    /// Engine::applicationPause(true / false), the close button Engine::requestQuit(),
    /// resizes call the resize handler, F11 / Alt+Enter toggle full screen;
    /// every event also reaches the input module.
    static void pumpEvents();
    /// Headless there is no window to hear from, only a quit (a signal): the
    /// main loops pump once every this many frames instead of every frame.
    static constexpr long long kHeadlessPumpFrames = 8;
    /// True once when F12 was pressed since the last call.
    static bool takeScreenshotRequest();
    /// True while the window has input focus (headless: always).
    static bool hasFocus();
    /// False while the window is hidden or minimised.
    static bool windowVisible();
    /// Called on drawable size changes (the application passes it to the renderer).
    static void setResizeHandler(void (*handler)(int w, int h));

    /// Opens an http(s) address in the system browser. Other schemes and
    /// addresses with control characters are refused (logged), never run.
    static bool openURL(const std::string& url);
    /// True when openURL would accept the address.
    static bool isSafeURL(const std::string& url);
    /// Folder for preferences and screenshots (created; ends with '/').
    static std::string userDataFolder();
    /// Path for a new screenshot in the user data folder ("screenshot-YYYYMMDD-HHMMSS.png").
    static std::string newScreenshotPath();
};

}  // namespace eng
