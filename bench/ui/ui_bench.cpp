// UI cost per frame: a tree of 200 elements (panels, buttons with labels,
// sliders' parts) routed for the mouse and two fingers, then drawn; and the
// overlay window with six labels. Frames run through the real frame loop with
// the null renderer, against the same loop without UI as a baseline.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render_module.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"

using namespace eng;
using namespace eng::ui;

namespace {

SceneObject* element(const std::string& name, SceneObject* parent, Vec2 pos, Vec2 size) {
    SceneObject* o = SceneObject::create(name, parent);
    auto* r = o->addComponent<UiRect>();
    r->setAnchorMin({0, 0});
    r->setAnchorMax({0, 0});
    r->setAnchoredPosition(pos);
    r->setSizeDelta(size);
    return o;
}

// 20 panels, each: panel image + 3 buttons (image + label) + 2 icons + 1 text = 10 elements.
void buildTree() {
    SceneObject* canvas = SceneObject::create("Canvas");
    canvas->addComponent<Canvas>();
    for (int p = 0; p < 20; ++p) {
        SceneObject* panel = element("Panel" + std::to_string(p), canvas,
                                     {64.0f * (p % 5) + 100, 150.0f * (p / 5) + 100}, {240, 140});
        panel->addComponent<Image>()->setColor({0, 0, 0, 0.5f});
        for (int b = 0; b < 3; ++b) {
            SceneObject* btn = element("Button", panel, {60, 20.0f + 40 * b}, {100, 30});
            btn->addComponent<Image>();
            btn->addComponent<Button>();
            SceneObject* label = element("Label", btn, {50, 15}, {100, 30});
            auto* t = label->addComponent<Text>();
            t->setText("Play " + std::to_string(b));
            t->setAlignment(TextAnchor::MiddleCenter);
        }
        for (int i = 0; i < 2; ++i)
            element("Icon", panel, {160, 30.0f + 50 * i}, {32, 32})->addComponent<Image>();
        element("Info", panel, {180, 120}, {120, 30})->addComponent<Text>()->setText("1000 m");
    }
}

class StatsWindow : public Component {
  public:
    void onGui() override {
        mRect = Gui::window(1, mRect, "Statics", [](int) {
            for (int i = 0; i < 6; ++i) Gui::label({10, 20.0f + 20 * i, 200, 30}, "V:123.4");
        });
    }
    Rect mRect{275, 5, 200, 150};
};

void setUp(bool withUi, bool withGui) {
    Log::setQuiet(true);
    Engine::init();
    render::install(false, 1280, 720);
    ui::install();
    // Mouse and two fingers resting on the UI.
    EventSystem::setFeed([](std::vector<PointerInput>& out) {
        out.push_back({kMousePointerId, {300, 300}, false});
        out.push_back({0, {160, 120}, true});
        out.push_back({1, {420, 270}, true});
    });
    if (withUi) buildTree();
    if (withGui) SceneObject::create("Stats")->addComponent<StatsWindow>();
    Engine::runFrame(1.0f / 60);  // bakes the glyph atlases
}

void tearDown() {
    ui::shutdown();
    render::shutdown();
    Engine::shutdown();
}

void runFrames(benchmark::State& state, bool withUi, bool withGui) {
    setUp(withUi, withGui);
    for (auto _ : state) Engine::runFrame(1.0f / 60);
    tearDown();
}

void BM_FrameWithoutUi(benchmark::State& s) { runFrames(s, false, false); }
void BM_FrameWithUiTree200(benchmark::State& s) { runFrames(s, true, false); }
void BM_FrameWithOverlayWindow(benchmark::State& s) { runFrames(s, false, true); }

}  // namespace

BENCHMARK(BM_FrameWithoutUi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithUiTree200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithOverlayWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
