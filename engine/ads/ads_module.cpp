/*
 * Connects the advertising service to the engine's frame loop through one registered system. The
 * system switches a full-screen input blocker to match whether the service is showing, advances
 * the service after the update, and draws the overlay at the end of the GUI pass, handing a skip
 * request back to the service. install() and shutdown() add and remove that system, while the
 * service is a single shared object that exists independently of both.
 */
#include "engine/ads/ads_module.h"

#include <memory>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

#ifdef KERBLINE_ADS_HAS_UI
#include "engine/ads/ad_overlay.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"
#endif

namespace eng::ads {

namespace {

// Before the UI system (100): the blocker is in place before pointers are
// routed, and the overlay is drawn before the overlay frame ends.
constexpr int kAdsSystemOrder = 50;

AdService& theService() {
    static AdService s;
    return s;
}

#ifdef KERBLINE_ADS_HAS_UI
class AdInputBlocker;
// Does not own the object: it is cleared when the component dies, and setBlocker() then builds a
// new blocker when one is needed.
AdInputBlocker* gBlocker = nullptr;

// Marks the blocker object so the module learns when the engine destroys it.
class AdInputBlocker : public Component {
  public:
    void onDestroy() override {
        if (gBlocker == this) gBlocker = nullptr;
    }
    ~AdInputBlocker() override {
        if (gBlocker == this) gBlocker = nullptr;
    }
};

// A transparent raycast target over the whole screen, on the topmost canvas.
void setBlocker(bool on) {
    if (!gBlocker) {
        if (!on) return;
        SceneObject* root = SceneObject::create("AdInputBlocker");
        root->setDontDestroyOnLoad(true);
        auto* canvas = root->addComponent<ui::Canvas>();
        canvas->setSortingOrder(1 << 20);
        SceneObject* panel = SceneObject::create("Blocker", root);
        auto* rect = panel->addComponent<ui::UiRect>();
        // Anchors at 0 and 1 with no extra size stretch the panel over its whole parent.
        rect->setAnchorMin({0.0f, 0.0f});
        rect->setAnchorMax({1.0f, 1.0f});
        rect->setSizeDelta({0.0f, 0.0f});
        panel->addComponent<ui::Image>()->setColor(Color::clear());
        gBlocker = root->addComponent<AdInputBlocker>();
    }
    SceneObject& obj = gBlocker->sceneObject();
    if (obj.activeSelf() != on) obj.setActive(on);
}
#endif

class AdsSystem : public EngineSystem {
  public:
    void pollInput() override {
#ifdef KERBLINE_ADS_HAS_UI
        setBlocker(theService().isShowing());
#endif
    }
    void afterUpdate() override { theService().update(Time::unscaledDeltaTime()); }
    void endGui() override {
#ifdef KERBLINE_ADS_HAS_UI
        if (drawOverlay(theService())) theService().skip();
#endif
    }
};

std::unique_ptr<AdsSystem> gSystem;

}  // namespace

AdService& service() { return theService(); }

void install(const AdSettings& settings) {
    theService().setSettings(settings);
    // A repeated install only changes the settings; the system stays registered once.
    if (gSystem) return;
    gSystem = std::make_unique<AdsSystem>();
    Engine::addSystem(gSystem.get(), kAdsSystemOrder);
#ifndef KERBLINE_ADS_HAS_UI
    Log::warning("[ads] built without the UI module: adverts are not drawn");
#endif
}

void shutdown() {
    // The engine was given a raw pointer, so the system is removed there before reset() frees it.
    if (gSystem) Engine::removeSystem(gSystem.get());
    gSystem.reset();
#ifdef KERBLINE_ADS_HAS_UI
    if (gBlocker) SceneObject::destroy(&gBlocker->sceneObject());
#endif
    theService().reset();
}

}  // namespace eng::ads
