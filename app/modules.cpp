#include "app/modules.h"

#include <cstdio>
#include <memory>

#include "app/script_runner.h"
#include "engine/core/engine.h"

namespace app {
namespace {
std::unique_ptr<ScriptRunner> gScript;

ScriptHooks makeScriptHooks() {
    ScriptHooks h;
    return h;
}
}  // namespace

bool installModules(const Options& o) {
    if (!o.scriptFile.empty()) {
        gScript = std::make_unique<ScriptRunner>();
        std::string error;
        if (!gScript->loadFile(o.scriptFile, error)) {
            std::fprintf(stderr, "kerbline: %s\n", error.c_str());
            gScript.reset();
            return false;
        }
        gScript->setHooks(makeScriptHooks());
        // Before input, so injected keys and pointers count in the same frame.
        eng::Engine::addSystem(gScript.get(), -100);
    }
    return true;
}

void shutdownModules() {
    if (gScript) eng::Engine::removeSystem(gScript.get());
}

bool scriptFailed() { return gScript && gScript->failed(); }

}  // namespace app
