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

#ifndef KERBLINE_ASSET_DIR
#define KERBLINE_ASSET_DIR "assets"
#endif
#ifndef KERBLINE_GEN_ASSET_DIR
#define KERBLINE_GEN_ASSET_DIR "build/assets"
#endif

namespace {

std::string defaultPrefsFile() {
    char* dir = SDL_GetPrefPath("Kerbline", "kerbline");
    if (!dir) return "kerbline-prefs.json";
    std::string f = std::string(dir) + "prefs.json";
    SDL_free(dir);
    return f;
}

void setUpResources(const app::Options& o) {
    std::vector<std::filesystem::path> dirs;
    if (!o.assetDir.empty()) dirs.emplace_back(o.assetDir);
    dirs.emplace_back(KERBLINE_ASSET_DIR);
    dirs.emplace_back(KERBLINE_GEN_ASSET_DIR);
    eng::Resources::setSearchPaths(dirs);
}

bool timeUp(const app::Options& o) {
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
    if (!opt.logFile.empty() && !eng::Log::setFile(opt.logFile)) {
        std::fprintf(stderr, "kerbline: cannot open log file '%s'\n", opt.logFile.c_str());
        return 2;
    }
    setUpResources(opt);
    eng::Engine::init();
    if (!app::installModules(opt)) return 2;
    if (opt.seed) eng::Random::seed(*opt.seed);
    eng::Prefs::open(opt.prefsFile.empty() ? defaultPrefsFile() : opt.prefsFile);

    if (!eng::SceneManager::loadNow("LoadingLevel")) {
        std::fprintf(stderr, "kerbline: the start-up scene is missing; is the asset folder right?\n");
        return 1;
    }
    eng::Log::info(std::string("kerbline started") + (opt.headless ? " (headless)" : ""));

    while (!timeUp(opt)) eng::Engine::runFrame(opt.dt);

    eng::Engine::applicationQuit();
    eng::Prefs::save();
    eng::Engine::shutdown();
    app::shutdownModules();
    return app::scriptFailed() ? 3 : 0;
}
