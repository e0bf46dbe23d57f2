/*
 * Puts engine modules, component types, ports and the optional script runner in place, and takes
 * them down again. The script functions are adapters that makeScriptHooks() bundles for the
 * runner: they look objects up by name and, where the hook has a reason string, explain a refusal
 * through it. Held presses live in gScriptPointers, and feedWithScriptPointers() adds them to the
 * pointers the event system receives. A script that fails to load stops installation, and
 * scriptFailed() reports both that and a command failing later.
 */
#include "app/modules.h"

#include <cstdio>
#include <map>
#include <memory>

#include "app/demo_overlay.h"
#include "app/display_port.h"
#include "app/game_ports.h"
#include "app/script_runner.h"
#include "engine/ads/ads_module.h"
#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/physics/physics_module.h"
#include "engine/render/renderer.h"
#include "engine/spline/spline_module.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"
#include "game/cameras/camera_components.h"
#include "game/core/core_components.h"
#include "game/core/game_manager.h"
#include "game/devtools/devtools_components.h"
#include "game/devtools/statistics.h"
#include "game/road/road_components.h"
#include "game/ui/menu_components.h"
#include "game/ui/race_sprites.h"
#include "game/ui/settings.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/vehicle_components.h"
#include "game/world/world_components.h"

namespace app {
namespace {
std::unique_ptr<ScriptRunner> gScript;
// Kept apart from the runner, because a failed load destroys the runner and its own failure state
// with it.
bool gScriptLoadFailed = false;

// Pointers held down by the script ("press NAME"), by object name.
struct ScriptPointer {
    int id;
    eng::Vec2 position;
};
std::map<std::string, ScriptPointer> gScriptPointers;
// Counts upward, so pressing a name again after its release makes a new pointer instead of
// continuing the old one.
int gNextScriptPointer = 1000;

// Writes the reason on failure and leaves it untouched on success.
eng::SceneObject* findActive(const std::string& name, std::string& why) {
    eng::SceneObject* o = eng::SceneObject::find(name);
    if (!o) why = "no active object named " + name;
    return o;
}

// Acts on the component directly, with no pointer involved, so whatever covers the object on
// screen plays no part; the tap hook goes through touch input instead. An object carrying both a
// button and a toggle is treated as a button.
bool scriptClick(const std::string& name, std::string& why) {
    eng::SceneObject* o = findActive(name, why);
    if (!o) return false;
    if (auto* b = o->getComponent<eng::ui::Button>()) {
        if (!b->isActiveAndEnabled() || !b->interactable()) {
            why = "the button is not interactable";
            return false;
        }
        b->onClick.invoke();
        return true;
    }
    if (auto* t = o->getComponent<eng::ui::Toggle>()) {
        if (!t->isActiveAndEnabled() || !t->interactable()) {
            why = "the toggle is not interactable";
            return false;
        }
        // A click flips the toggle, so a script that needs a certain state has to know the current
        // one.
        t->setIsOn(!t->isOn());
        return true;
    }
    why = "no button on " + name;
    return false;
}

bool scriptPress(const std::string& name, bool down, std::string& why) {
    if (!down) {
        // erase() returns how many entries it removed; 0 means the name was not being held.
        if (!gScriptPointers.erase(name)) {
            why = "it was not pressed";
            return false;
        }
        return true;
    }
    eng::SceneObject* o = findActive(name, why);
    if (!o) return false;
    auto* r = o->getComponent<eng::ui::UiRect>();
    if (!r) {
        why = "it is not a UI object";
        return false;
    }
    // The centre is taken once, so the pointer stays put if the object moves while held. Pressing
    // a name already held replaces its entry with a new id and position.
    gScriptPointers[name] = ScriptPointer{gNextScriptPointer++, r->screenRect().center()};
    return true;
}

std::optional<std::string> scriptText(const std::string& name) {
    // The statistics overlay is drawn each frame, not a label: print its window by title.
    if (auto t = game::Statistics::FindWindowText(name)) return t;
    std::string why;
    eng::SceneObject* o = findActive(name, why);
    if (!o) return std::nullopt;
    if (auto* t = o->getComponent<eng::ui::Text>()) return t->text();
    // Finds the caption of a button, whose text usually sits on a child object.
    if (auto* t = o->getComponentInChildren<eng::ui::Text>()) return t->text();
    return std::nullopt;
}

ScriptHooks makeScriptHooks() {
    ScriptHooks h;
    h.click = scriptClick;
    h.press = scriptPress;
    h.tap = [](const std::string& name, std::string& why) {
        eng::SceneObject* o = findActive(name, why);
        auto* r = o ? o->getComponent<eng::ui::UiRect>() : nullptr;
        if (!r) {
            if (o) why = "it is not a UI object";
            return false;
        }
        // The end waits a frame in the input system, so the touch is seen.
        static long long finger = 5000;
        // Begin and end must carry the same finger number to form one touch. The counter is raised
        // first, so taps use 5001, 5002 and so on, and no two taps share a number.
        eng::Vec2 at = r->screenRect().center();
        eng::input::injectTouchBegin(static_cast<int>(++finger), at);
        eng::input::injectTouchEnd(static_cast<int>(finger), at);
        return true;
    };
    h.text = scriptText;
    // No value means there is no such button, which differs from false for a button that exists
    // but cannot be used. Toggles also give no value here.
    h.interactable = [](const std::string& name) -> std::optional<bool> {
        std::string why;
        eng::SceneObject* o = findActive(name, why);
        auto* b = o ? o->getComponent<eng::ui::Button>() : nullptr;
        if (!b) return std::nullopt;
        return b->isActiveAndEnabled() && b->interactable();
    };
    h.key = [](const std::string& k, bool down) {
        return down ? eng::input::injectKeyDown(k) : eng::input::injectKeyUp(k);
    };
    h.screenshot = [](const std::string& file) { return eng::Renderer::saveScreenshot(file); };
    h.autopilot = [](bool on) {
        game::Autopilot::SetEnabled(on);
        return true;
    };
    return h;
}

// The input module's pointers plus those the script holds down.
void feedWithScriptPointers(std::vector<eng::ui::PointerInput>& out) {
    eng::ui::readInputPointers(out);
    // A held name is added each time the list is built, and a release shows as its absence from
    // the next list.
    for (auto& [name, p] : gScriptPointers) out.push_back({p.id, p.position, true});
}
}  // namespace

bool installModules(const Options& o) {
    eng::physics::install();
    eng::input::install();
    eng::audio::install(o.headless);
    eng::spline::install();
    eng::ui::install();
    // Must come before the advert module, which is handed settings read here, and before
    // installDisplayPort(), which merges the stored window mode and size with the command line.
    game::Settings::LoadNextTo(o.prefsFile);
    eng::ads::install(game::Settings::AdServiceSettings());
    registerDemoComponents();

    game::registerCoreComponents();
    game::registerCameraComponents();
    game::registerWorldComponents();
    game::registerVehicleComponents();
    game::registerRoadComponents();
    game::registerDevtoolsComponents();
    game::registerRaceSprites();
    game::registerMenuComponents();
    installGamePorts();
    installDisplayPort(o);
    if (o.seed) game::GameManager::SetFixedSeed(*o.seed);
    game::Autopilot::SetEnabled(o.autopilot);
    if (!o.scriptFile.empty()) {
        gScript = std::make_unique<ScriptRunner>();
        std::string error;
        if (!gScript->loadFile(o.scriptFile, error)) {
            std::fprintf(stderr, "kerbline: %s\n", error.c_str());
            // Nothing has been registered with the engine yet, so the runner can simply be
            // dropped.
            gScript.reset();
            gScriptLoadFailed = true;
            return false;
        }
        // Hooks and pointer feed are in place before the runner becomes an engine system, so its
        // first command finds them ready.
        gScript->setHooks(makeScriptHooks());
        eng::ui::EventSystem::setFeed(feedWithScriptPointers);
        // Before input, so injected keys and pointers count in the same frame.
        eng::Engine::addSystem(gScript.get(), -200);
    }
    return true;
}

void shutdownModules() {
    // The engine was given a raw pointer while gScript keeps ownership, so the system is
    // unregistered but the object stays for scriptFailed().
    if (gScript) eng::Engine::removeSystem(gScript.get());
    // The session ends with the engine: a restart in this process counts its runs
    // afresh, as a new launch does (its first menu shows no advert).
    game::GameManager::RunCount = 0;
    // The ports are detached before the modules stop, so game code cannot reach audio or the
    // interface through them afterwards. The modules then stop in the reverse of their
    // installation order.
    shutdownGamePorts();
    shutdownDisplayPort();
    eng::ads::shutdown();
    eng::ui::shutdown();
    eng::spline::shutdown();
    eng::audio::shutdown();
    eng::input::shutdown();
    eng::physics::shutdown();
}

bool scriptFailed() { return gScriptLoadFailed || (gScript && gScript->failed()); }

}  // namespace app
