// kerbline: command line, engine start-up, first scene, the application loop.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/idle_throttle.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/debug_lines.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "game/common/utility.h"
#include "game/devtools/dev_tools.h"

#ifndef KERBLINE_ASSET_DIR
// Fallback when the build defines no folder; being relative, it depends on the working directory.
#define KERBLINE_ASSET_DIR "assets"
#endif
#ifndef KERBLINE_GEN_ASSET_DIR
#define KERBLINE_GEN_ASSET_DIR "build/assets"
#endif

namespace {

// Plain concatenation adds no separator, so the folder has to end with one.
std::string defaultPrefsFile() { return eng::Platform::userDataFolder() + "prefs.json"; }

// Opens the window and the renderer; without a display the run goes on headless.
bool startVideo(app::Options& o) {
    if (!o.headless) {
        eng::WindowOptions w;
        w.width = o.width;
        w.height = o.height;
        w.fullscreen = o.fullscreen;
        if (!eng::platform::install(true) || !eng::Window::open(w)) {
            eng::Log::warning("[platform] no window could be opened; running headless");
            // Written into the caller's options, so installModules() later sets up sound and the
            // display port for a headless run too.
            o.headless = true;
        }
    }
    if (o.headless) {
        // Also reached after a failed window attempt, when install(true) has already been called.
        eng::platform::install(false);
        eng::render::install(false, o.width, o.height);
        return false;
    }
    // The renderer gets the drawable size in pixels, which can differ from the requested window
    // size on high-density displays.
    eng::Vec2 d = eng::Window::drawableSize();
    eng::render::install(true, int(d.x), int(d.y));
    eng::Platform::setResizeHandler([](int w, int h) { eng::Renderer::setScreenSize(w, h); });
    return true;
}

void setUpResources(const app::Options& o) {
    std::vector<std::filesystem::path> dirs;
    // The --assets folder goes ahead of the two built-in ones, which stay in the list.
    if (!o.assetDir.empty()) dirs.emplace_back(o.assetDir);
    dirs.emplace_back(KERBLINE_ASSET_DIR);
    dirs.emplace_back(KERBLINE_GEN_ASSET_DIR);
    eng::Resources::setSearchPaths(dirs);
}

bool timeUp(const app::Options& o) {
    // A negative limit is off. Zero counts as a limit, so --frames 0 ends the run before its first
    // frame.
    if (o.frames >= 0 && eng::Time::frameCount() >= o.frames) return true;
    if (o.seconds >= 0.0 && eng::Time::realtimeSinceStartup() >= o.seconds) return true;
    return eng::Engine::quitRequested();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto parsed = app::parseOptions(args, error);
    if (!parsed) {
        std::fprintf(stderr, "kerbline: %s\n\n%s", error.c_str(), app::usage().c_str());
        return 2;
    }
    app::Options opt = *parsed;
    if (opt.help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }
    // Done before any engine start-up, so the messages of the steps below can reach the file.
    if (!opt.logFile.empty() && !eng::Log::setFile(opt.logFile)) {
        std::fprintf(stderr, "kerbline: cannot open log file '%s'\n", opt.logFile.c_str());
        return 2;
    }
    setUpResources(opt);
    // Started ahead of the engine so that the "first frame after" message includes initialization,
    // module set-up and scene loading.
    eng::FramePacer startClock;
    eng::Engine::init();
    // Has to precede installModules(), since it may turn opt.headless on. The preferences path
    // must be filled in by then as well, because the game settings are loaded relative to it.
    const bool windowed = startVideo(opt);
    if (opt.prefsFile.empty()) opt.prefsFile = defaultPrefsFile();
    if (!app::installModules(opt)) return app::scriptFailed() ? 3 : 2;
    // Debug lines only ever show when a developer asks for them (F3 with --dev).
    eng::DebugLines::setEnabled(false);
    if (opt.dev) {
        game::Utility::showStatics = true;
        game::DevTools::Install();
    }
    // Nothing is shown without a window: no scene gathering, no text layout.
    eng::Renderer::setHeadless(!windowed);
    // Seeded before the scene loads, so random draws made during loading repeat as well.
    if (opt.seed) eng::Random::seed(*opt.seed);
    eng::Prefs::open(opt.prefsFile);

    if (!eng::SceneManager::loadNow(opt.scene)) {
        std::fprintf(stderr,
                     "kerbline: the start-up scene '%s' is missing; is the asset folder right?\n",
                     opt.scene.c_str());
        return 1;
    }
    eng::Log::info(std::string("kerbline started") + (opt.headless ? " (headless)" : ""));

    // In a window frames take real time, paced to Time::targetFrameRate();
    // headless frames advance by the fixed --dt.
    eng::FramePacer pacer;
    bool first = true;
    // A frame skipped by the idle throttle comes back to this test, so a quit request or the
    // --seconds limit still ends an idle window.
    while (!timeUp(opt)) {
        // Hidden or unfocused: no frame at all; the menu scene caps itself at 30 fps.
        if (windowed && !eng::IdleThrottle::beforeFrame()) continue;
        // With the default step of 1/60, 600 headless frames simulate 10 seconds, however long
        // they really take.
        const float dt = windowed ? pacer.tick() : opt.dt;
        if (windowed || eng::Time::frameCount() % eng::Platform::kHeadlessPumpFrames == 0)
            eng::Platform::pumpEvents();
        eng::Engine::runFrame(dt);
        if (first) {
            first = false;
            eng::Log::info("[platform] first frame after " +
                           std::to_string(int(startClock.elapsed() * 1000.0)) + " ms on " +
                           eng::Renderer::deviceName());
        }
        // Screenshots read the frame just drawn, before the swap shows it.
        if (eng::Platform::takeScreenshotRequest())
            eng::Renderer::saveScreenshot(eng::Platform::newScreenshotPath());
        // Asks the loop's own question after the frame has run, so the file is written when this
        // frame is the one that ends the run.
        if (!opt.screenshotFile.empty() && timeUp(opt))
            eng::Renderer::saveScreenshot(opt.screenshotFile);
        if (windowed) eng::Window::swap();
    }

    // Quit handlers run before the save, so preferences they change are still written. After that
    // the teardown mirrors start-up: developer tools, modules, renderer, platform.
    eng::Engine::applicationQuit();
    eng::Prefs::save();
    eng::Engine::shutdown();
    game::DevTools::Shutdown();
    app::shutdownModules();
    eng::render::shutdown();
    eng::platform::shutdown();
    // Still answerable after shutdownModules(), which unregisters the script runner without
    // destroying it.
    return app::scriptFailed() ? 3 : 0;
}
