/*
 * Ties the UI code to the engine's frame. install() registers the component types and gives the
 * engine one UiSystem, whose hooks pass each phase on to pointer routing, navigation, tree drawing
 * and the overlay frame. Pointer data takes a separate path: the event system is handed
 * readInputPointers as its feed and fills its list of pointers through it. shutdown() takes the
 * system and the feed away again and resets the static state of the other UI parts.
 */
#include "engine/ui/ui_module.h"

#include <memory>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/navigation.h"
#include "engine/ui/pointer_hook.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_tree.h"

#ifdef KERBLINE_UI_HAS_INPUT
#include "engine/input/input.h"
#endif

namespace eng::ui {
namespace {
class UiSystem : public EngineSystem {
  public:
    void pollInput() override {
        EventSystem::poll();
        Navigation::poll();
    }
    void renderUi() override {
        // Headless nothing is shown: no walk of the tree for a draw list. The
        // highlight stays, its refresh keeps the focus logic the same.
        if (!Renderer::headless()) drawUi();
        Navigation::drawHighlight();
    }
    void beginGui() override { Gui::beginFrame(); }
    void endGui() override { Gui::endFrame(); }
    void sceneLoaded() override { Font::releaseAtlases(); }
};
// Owns the system while the engine holds only a raw pointer to it; non-null also means the module
// is installed.
std::unique_ptr<UiSystem> gSystem;

// After the input module's own input phase.
constexpr int kUiSystemOrder = 100;

}  // namespace

void readInputPointers(std::vector<PointerInput>& out) {
#ifdef KERBLINE_UI_HAS_INPUT
    out.push_back(
        {kMousePointerId, Input::mousePosition(), Input::getMouseButton(MouseButton::Left),
         Input::getMouseButtonDown(MouseButton::Left), Input::getMouseButtonUp(MouseButton::Left)});
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& t = Input::getTouch(i);
        bool down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        // An ended or cancelled touch that is still listed is reported with down false, at its
        // last position, rather than left out.
        out.push_back({t.fingerId, t.position, down});
    }
#else
    (void)out;
#endif
}

void registerComponents() {
    ComponentRegistry::add<Canvas>("Canvas");
    ComponentRegistry::add<UiRect>("UiRect");
    ComponentRegistry::add<Image>("Image");
    ComponentRegistry::add<RawImage>("RawImage");
    ComponentRegistry::add<Text>("Text");
    ComponentRegistry::add<Button>("Button");
    ComponentRegistry::add<Slider>("Slider");
    ComponentRegistry::add<Toggle>("Toggle");
    ComponentRegistry::add<PointerHook>("PointerHook");
}

void install() {
    registerComponents();
    // A second install() stops here, so the system is not added twice and a custom feed set in the
    // meantime is kept.
    if (gSystem) return;
    gSystem = std::make_unique<UiSystem>();
    EventSystem::setFeed(readInputPointers);
    Engine::addSystem(gSystem.get(), kUiSystemOrder);
}

void shutdown() {
    // The engine must let go of its raw pointer before the reset below destroys the system. With
    // gSystem null afterwards, install() can add a new one.
    if (gSystem) Engine::removeSystem(gSystem.get());
    gSystem.reset();
    EventSystem::setFeed(nullptr);
    EventSystem::reset();
    Navigation::reset();
    Gui::reset();
    Font::releaseAll();
}

}  // namespace eng::ui
