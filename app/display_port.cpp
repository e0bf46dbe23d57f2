/*
 * Carries the game's display settings to the window and renderer through one static port object.
 * installDisplayPort() first merges the command line into the stored settings, then installs the
 * port and has them applied, so the merged values are what apply() receives.
 */
#include "app/display_port.h"

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "game/common/display_port.h"
#include "game/ui/settings.h"

namespace app {
namespace {

class WindowDisplayPort : public game::DisplayPort {
  public:
    void apply(const game::DisplaySettings& s) override {
        game::DisplayPort::apply(s);
        if (!eng::Window::isOpen()) return;
        // Leaving full screen precedes the resize and entering follows it, so a switch in either
        // direction sets the size while windowed.
        if (!s.fullscreen) eng::Window::setFullscreen(false);
        eng::Window::setSize(s.width, s.height);
        if (s.fullscreen) eng::Window::setFullscreen(true);
        eng::Window::setVsync(s.vsync);
        eng::Renderer::setRenderScale(s.renderScale);
    }
    bool fullscreen() const override {
        return eng::Window::isOpen() ? eng::Window::fullscreen() : applied.fullscreen;
    }
    std::vector<game::DisplayMode> modes() const override {
        std::vector<game::DisplayMode> out;
        // 640 x 480 stays, 800 x 400 goes; if nothing is left, the base class supplies the list.
        for (eng::Vec2 m : eng::Window::displayModes())
            if (m.x >= 640 && m.y >= 480) out.push_back({int(m.x), int(m.y)});
        if (out.empty()) return game::DisplayPort::modes();
        return out;
    }
};

WindowDisplayPort gPort;
bool gInstalled = false;

}  // namespace

void installDisplayPort(const Options& o) {
    game::DisplaySettings& d = game::Settings::mDisplay;
    if (o.displayGiven || !game::Settings::mHasWindowMode) d.fullscreen = o.fullscreen;
    if (o.displayGiven || !game::Settings::mHasResolution) {
        d.width = o.width;
        d.height = o.height;
    }
    if (o.headless) {
        // No port is installed here, so the scale apply() would pass on is set directly.
        eng::Renderer::setRenderScale(d.renderScale);
        return;
    }
    game::DisplayPort::install(&gPort);
    gInstalled = true;
    game::Settings::ApplyDisplay();
}

void shutdownDisplayPort() {
    if (gInstalled) game::DisplayPort::install(nullptr);
    gInstalled = false;
}

}  // namespace app
