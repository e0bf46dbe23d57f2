// Renders the menu scene and saves a PNG, for looking at the layout by eye:
//   menu_preview OUT.png [W H] [click NAME | wait S | key-escape]...
// Runs the real start-up (loading scene, then the menu); buttons are clicked by object name.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_module.h"
#include "game/cameras/camera_components.h"
#include "game/core/core_components.h"
#include "game/core/data_manager.h"
#include "game/core/level_manager.h"
#include "game/road/road_components.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_components.h"

namespace {

// Runs n frames with a fixed step of 1/30 s, so 30 frames are one simulated second however long
// they take to draw. Window events are pumped before each frame.
void frames(int n) {
    for (int i = 0; i < n; ++i) {
        eng::Platform::pumpEvents();
        eng::Engine::runFrame(1.0f / 30.0f);
    }
}

}  // namespace

// Sets up the engine, runs the start-up scenes, replays the actions in command-line order and
// saves the last picture. Exit codes: 0 saved, 1 set-up or saving failed, 2 no output path.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: menu_preview OUT.png [W H] [click NAME | wait S | escape | money N]...\n");
        return 2;
    }
    std::string out = argv[1];
    int w = 1280, h = 720, next = 2;
    // The size is optional. In "OUT.png click NAME" the word click parses as 0, so the default
    // size stays and the actions start at index 2; after "OUT.png 1920 1080" they start at 4.
    if (argc >= 4 && std::atoi(argv[2]) > 0) {
        w = std::atoi(argv[2]);
        h = std::atoi(argv[3]);
        next = 4;
    }
    eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
    eng::Engine::init();
    eng::WindowOptions wo;
    wo.width = w;
    wo.height = h;
    wo.hidden = true;
    wo.vsync = false;
    if (!eng::platform::install(true) || !eng::Window::open(wo)) {
        std::fprintf(stderr, "menu_preview: no window\n");
        return 1;
    }
    // The renderer gets the size in pixels, which can differ from the window size on high-density
    // displays.
    eng::Vec2 d = eng::Window::drawableSize();
    eng::render::install(true, int(d.x), int(d.y));
    eng::ui::install();
    game::registerCoreComponents();
    game::registerCameraComponents();
    game::registerMenuComponents();
    game::registerRoadComponents();  // the road previews' surfaces
    std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / "kl_menu_preview_prefs.json";
    // Prefs left by an earlier run would change what the menu shows, so each run starts without
    // the file.
    std::filesystem::remove(prefs);
    eng::Prefs::open(prefs.string());
    if (!eng::SceneManager::loadNow("LoadingLevel")) return 1;
    // Waits for the loading scene to hand over to the menu, for at most 300 frames or 10 simulated
    // seconds.
    for (int i = 0;
         i < 300 && game::LevelManager::GetInstance().GetCurrentLevelName() != "MenuLevel"; ++i)
        frames(1);
    frames(90);  // the fade-in

    // Each action that takes a value consumes it with ++i. A last word that lacks its value
    // matches no branch and is skipped, as are unknown words.
    for (int i = next; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "click" && i + 1 < argc) {
            eng::SceneObject* o = eng::SceneObject::find(argv[++i]);
            auto* b = o ? o->getComponent<eng::ui::Button>() : nullptr;
            // The callback is invoked directly, without a pointer event, so the button's place on
            // screen does not matter. A button that is not interactable is left alone, without a
            // message.
            if (!b)
                std::fprintf(stderr, "menu_preview: no button %s\n", argv[i]);
            else if (b->interactable())
                b->onClick.invoke();
            frames(2);
        } else if (a == "wait" && i + 1 < argc) {
            // "wait 1.5" runs 45 frames; a fraction of a frame is cut off.
            frames(int(std::atof(argv[++i]) * 30.0f));
        } else if (a == "escape") {
            if (auto* s = game::GuiManager::GetInstance().GetCurrentState()) s->escPressed();
            frames(2);
        } else if (a == "money" && i + 1 < argc) {
            // Runs no frames itself; the new amount can show only in frames run by later actions
            // or by the final three.
            game::DataManager::mMoney = std::atoi(argv[++i]);
        }
    }
    frames(3);
    // Must come before the shutdown calls, since the picture is taken from the live renderer.
    bool ok = eng::Renderer::saveScreenshot(out);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", out.c_str());
    eng::Engine::shutdown();
    eng::render::shutdown();
    eng::platform::shutdown();
    return ok ? 0 : 1;
}
