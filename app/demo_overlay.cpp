/*
 * Settings flow one way and the display the other: start() hooks listeners onto widgets found by
 * object name, so a change goes straight to the engine, while onGui() reads the widgets back at
 * each draw and keeps no copy. update() maintains the smoothed rate that onGui() prints, and mRect
 * carries the window's place from one draw to the next.
 */
#include "app/demo_overlay.h"

#include <cstdio>

#include "engine/audio/audio_listener.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/render_settings.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace app {

void DemoOverlay::read(const eng::Json& j) {
    eng::Vec4 r;
    if (eng::json::read(j, "rect", r)) mRect = {r.x, r.y, r.z, r.w};
}

void DemoOverlay::start() {
    // A missing object or component skips its own wiring and leaves the others working.
    if (auto* o = eng::SceneObject::find("volumeSlider"))
        if (auto* s = o->getComponent<eng::ui::Slider>())
            s->onValueChanged.addListener([](float v) { eng::AudioListener::setVolume(v); });
    if (auto* o = eng::SceneObject::find("shadowToggle"))
        if (auto* t = o->getComponent<eng::ui::Toggle>())
            t->onValueChanged.addListener([](bool on) {
                eng::RenderSettings::get().shadowQuality =
                    on ? eng::ShadowQuality::All : eng::ShadowQuality::Disable;
            });
    if (auto* o = eng::SceneObject::find("QuitButton"))
        if (auto* b = o->getComponent<eng::ui::Button>())
            b->onClick.addListener([] { eng::Engine::requestQuit(); });
}

void DemoOverlay::update() {
    float dt = eng::Time::unscaledDeltaTime();
    // Moving average: a tenth of the new rate joins nine tenths of the old. From 0 at a steady 60
    // fps it reads 6, then 11.4. A zero step would divide by zero.
    if (dt > 0.0f) mFps = mFps * 0.9f + 0.1f / dt;
}

void DemoOverlay::onGui() {
    float volume = 0.0f;
    bool shadows = false;
    if (auto* o = eng::SceneObject::find("volumeSlider"))
        if (auto* s = o->getComponent<eng::ui::Slider>()) volume = s->value();
    if (auto* o = eng::SceneObject::find("shadowToggle"))
        if (auto* t = o->getComponent<eng::ui::Toggle>()) shadows = t->isOn();
    char fps[64], vol[64];
    std::snprintf(fps, sizeof fps, "frame rate: %.0f fps", mFps);
    std::snprintf(vol, sizeof vol, "volume: %.2f  shadows: %s", volume, shadows ? "on" : "off");
    // Storing the returned rectangle is what makes a drag last.
    mRect = eng::Gui::window(7, mRect, "Demo overlay (drag me)", [&](int) {
        eng::Gui::label({10, 28, 240, 24}, fps);
        eng::Gui::label({10, 54, 240, 24}, vol);
    });
}

void registerDemoComponents() { eng::ComponentRegistry::add<DemoOverlay>("DemoOverlay"); }

}  // namespace app
