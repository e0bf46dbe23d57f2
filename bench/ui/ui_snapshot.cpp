// Draws the demo layout and an overlay window with the real GL renderer and
// writes a PNG, to look at the UI by eye (run under xvfb-run).
//   ui_snapshot OUT.png [LAYOUT.json]
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/model.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_module.h"

using namespace eng;

namespace {
class DemoWindow : public Component {
  public:
    void onGui() override {
        mRect = Gui::window(1, mRect, "Statics", [](int) {
            // The skin is shared by whatever draws after this, so the size is put back once the
            // three lines are out.
            int saved = Gui::skin().label.fontSize;
            Gui::skin().label.fontSize = 20;
            Gui::label({10, 20, 200, 30}, "V:123.4");
            Gui::label({10, 40, 200, 30}, "0-100:5.2 s");
            Gui::label({10, 60, 200, 30}, "100-0:38.0 m");
            Gui::skin().label.fontSize = saved;
        });
        // Here the shared label style is changed for one right-aligned number, then set to 12 and
        // UpperLeft for the labels that follow.
        Gui::skin().label.fontSize = 42;
        Gui::skin().label.alignment = ui::TextAnchor::UpperRight;
        float w = 1280;
        // The box starts at 1280 - 300 = 980 and is 250 wide, so the text ends at 1230, 50 short
        // of the right edge.
        Gui::label({w - 300, 20, 250, 50}, "1234");
        Gui::skin().label.fontSize = 12;
        Gui::skin().label.alignment = ui::TextAnchor::UpperLeft;
    }
    Rect mRect{275, 5, 200, 150};
};
}  // namespace

// Exit codes: 2 for a missing output path, 1 when the window, the layout or the screenshot fails,
// 0 once the picture is saved.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: ui_snapshot OUT.png [LAYOUT.json]\n";
        return 2;
    }
    std::string layout = argc > 2 ? argv[2] : KERBLINE_UI_DEMO_LAYOUT;
    WindowOptions wo;
    wo.hidden = true;
    // The window comes first because the renderer is installed with its drawable size.
    if (!platform::install(true) || !Window::open(wo)) return 1;
    Vec2 d = Window::drawableSize();
    Engine::init();
    render::install(true, int(d.x), int(d.y));
    ui::install();
    ui::EventSystem::setFeed([](std::vector<ui::PointerInput>& out) {
        out.push_back({ui::kMousePointerId, {560, 208}, false});  // hovering the back button
    });
    std::ifstream in(layout);
    // With exceptions turned off, a file that cannot be opened and one with broken JSON both end
    // as a discarded value, so one check covers both.
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        std::cerr << "cannot read " << layout << "\n";
        return 1;
    }
    buildObject(doc, nullptr)->wakeTree();
    SceneObject::create("Overlay")->addComponent<DemoWindow>();
    for (int i = 0; i < 3; ++i) Engine::runFrame(1.0f / 60);
    // The result is kept until after the teardown, since the screenshot needs the renderer still
    // running.
    bool ok = Renderer::saveScreenshot(argv[1]);
    ui::shutdown();
    render::shutdown();
    Engine::shutdown();
    Window::close();
    platform::shutdown();
    return ok ? 0 : 1;
}
