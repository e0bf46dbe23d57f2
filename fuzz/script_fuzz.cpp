// The --script parser: any text parses or fails with a "script line N: ..."
// message, never a crash; a parsed script runs its commands without hooks
// (each command that needs one fails cleanly) and ends.
#include <cstdint>
#include <string>

#include "app/script_runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Log::clearKept();
    app::ScriptRunner r;
    std::string error;
    if (!r.load(std::string(reinterpret_cast<const char*>(data), size), error)) {
        FUZZ_CHECK(error.rfind("script line ", 0) == 0);
        return 0;
    }
    r.setOutput([](const std::string&) {});
    app::ScriptHooks hooks;
    hooks.click = [](const std::string&, std::string& why) {
        why = "no";
        return false;
    };
    hooks.press = [](const std::string&, bool, std::string& why) {
        why = "no";
        return false;
    };
    hooks.tap = [](const std::string&, std::string& why) {
        why = "no";
        return false;
    };
    hooks.key = [](const std::string&, bool) { return true; };
    hooks.interactable = [](const std::string&) { return std::optional<bool>(); };
    hooks.text = [](const std::string&) { return std::optional<std::string>(); };
    hooks.screenshot = [](const std::string&) { return false; };
    hooks.autopilot = [](bool) { return true; };
    hooks.sceneName = [] { return std::string("LoadingLevel"); };
    r.setHooks(std::move(hooks));
    // Without a frame loop, waits never end: a bounded number of polls is enough to cover the
    // commands.
    for (int i = 0; i < 64 && !r.finished() && !r.failed() && !r.quitRequested(); ++i)
        r.pollInput();
    if (r.failed()) FUZZ_CHECK(r.failure().rfind("script line ", 0) == 0);
    return 0;
}
