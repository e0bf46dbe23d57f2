#pragma once
// The window and frame settings as the game applies them: window or full
// screen, window size, vertical sync, the frame cap and the 3D render scale.
// The application installs the port that talks to the window and renderer;
// until then (and in tests) a recording null port answers.
#include <vector>

namespace game {

struct DisplaySettings {
    bool fullscreen = false;
    int width = 1280, height = 720;  ///< window size when not full screen
    bool vsync = true;
    int frameCap = 60;         ///< frames per second; 0 = no cap
    float renderScale = 1.0f;  ///< 3D scene resolution against the window, 0.5..1

    bool operator==(const DisplaySettings&) const = default;
};

struct DisplayMode {
    int width = 0, height = 0;
    bool operator==(const DisplayMode&) const = default;
};

class DisplayPort {
  public:
    virtual ~DisplayPort() = default;
    /// Applies every value at once (the frame cap is applied by the settings themselves).
    virtual void apply(const DisplaySettings& s);
    /// Whether the window is full screen now (F11 and Alt+Return switch it too).
    virtual bool fullscreen() const { return applied.fullscreen; }
    /// The display's modes, largest first, without repeats.
    virtual std::vector<DisplayMode> modes() const;

    static DisplayPort& get();
    /// Installs `port` (not owned); nullptr puts the null port back.
    static void install(DisplayPort* port);

    // What the null port was told.
    DisplaySettings applied;
    int applyCount = 0;
};

}  // namespace game
