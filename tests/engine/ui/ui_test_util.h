/*
 * Gives each test a 1280 x 720 screen with a canvas, and helpers to fill it. Tests on the plain
 * fixture can hand pointer states straight to the event system; those on the frame fixture inject
 * input and let the engine's frame loop carry it. The screen size, world, event system and overlay
 * are global, so the tear-down has to reset them between tests.
 */
#pragma once
// Small builders for UI trees made in code.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input_inject.h"
#include "engine/input/input_module.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"

namespace uitest {

using namespace eng;
using namespace eng::ui;

class UiFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        setScreenSizeOverride({1280, 720});
        registerComponents();
        canvas = SceneObject::create("Canvas");
        canvas->addComponent<Canvas>();
    }
    void TearDown() override {
        World::get().clear();
        EventSystem::reset();
        Gui::reset();
        setScreenSizeOverride({0, 0});
    }
    /// An element with a UiRect (and an image when `image`).
    SceneObject* element(const char* name, SceneObject* parent, Vec2 aMin, Vec2 aMax, Vec2 pos,
                         Vec2 size, bool image = true, Vec2 pivot = {0.5f, 0.5f}) {
        // A null parent means the canvas, not a root object.
        SceneObject* o = SceneObject::create(name, parent ? parent : canvas);
        auto* r = o->addComponent<UiRect>();
        r->setAnchorMin(aMin);
        r->setAnchorMax(aMax);
        r->setPivot(pivot);
        r->setAnchoredPosition(pos);
        r->setSizeDelta(size);
        if (image) o->addComponent<Image>();
        return o;
    }
    SceneObject* canvas = nullptr;
};

// Runs one event step without the frame loop; the list holds the pointers for that step, down or
// up.
inline void frame(std::initializer_list<PointerInput> p) {
    EventSystem::process(std::vector<PointerInput>(p));
}

/// The UI through the real frame loop, fed by the input module (1280 x 720).
class UiFrameFixture : public UiFixture {
  protected:
    // The base comes first because it registers the components and makes the canvas. TearDown goes
    // in reverse, so the UI stops before the input that feeds it.
    void SetUp() override {
        UiFixture::SetUp();
        Engine::init();
        input::install();
        input::setScreenSize(1280, 720);
        ui::install();
    }
    void TearDown() override {
        ui::shutdown();
        input::shutdown();
        input::reset();
        Engine::shutdown();
        UiFixture::TearDown();
    }
};

}  // namespace uitest
