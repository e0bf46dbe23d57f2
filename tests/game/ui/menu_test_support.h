#pragma once
// The real start-up (loading scene, then the menu scene of the game's assets)
// with the null renderer, and clicks through the Button API by object name.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/render/render_module.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "game/cameras/camera_components.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_components.h"
#include "tests/game/game_test_support.h"

namespace game::test {

class MenuFixture : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
        eng::render::install(false, 1280, 720);
        eng::ui::registerComponents();
        eng::ui::setScreenSizeOverride({1280.0f, 720.0f});
        registerCameraComponents();
        registerMenuComponents();
    }
    void TearDown() override {
        // The screens let go of their panels while the scene still exists.
        if (GuiManager::HasInstance()) GuiManager::GetInstance().UnloadCurrentState();
        eng::ui::setScreenSizeOverride({0.0f, 0.0f});
        GameFixture::TearDown();
        eng::render::shutdown();
    }

    /// Start-up through the loading scene to the car selection.
    void openMenu() {
        ASSERT_NE(startGame(), nullptr);
        ASSERT_TRUE(reachMenu());
        eng::Engine::runFrame(0.02f);
        ASSERT_NE(GuiManager::GetInstance().GetCurrentState(), nullptr);
    }
    GuiState::StateType current() const {
        GuiState* s = GuiManager::GetInstance().GetCurrentState();
        return s ? s->GetStateType() : GuiState::ST_COUNT;
    }
    static eng::SceneObject* obj(const std::string& name) { return eng::SceneObject::find(name); }
    static bool active(const std::string& name) { return obj(name) != nullptr; }
    /// The active, interactable button on `name` was clicked.
    static ::testing::AssertionResult click(const std::string& name) {
        eng::SceneObject* o = obj(name);
        auto* b = o ? o->getComponent<eng::ui::Button>() : nullptr;
        if (!b) return ::testing::AssertionFailure() << "no active button " << name;
        if (!b->interactable())
            return ::testing::AssertionFailure() << name << " is not interactable";
        b->onPointerClick(eng::ui::PointerEventData{});
        return ::testing::AssertionSuccess();
    }
    static bool interactable(const std::string& name) {
        eng::SceneObject* o = obj(name);
        auto* b = o ? o->getComponent<eng::ui::Button>() : nullptr;
        return b && b->interactable();
    }
    static std::string text(const std::string& name) {
        eng::SceneObject* o = obj(name);
        auto* t = o ? o->getComponent<eng::ui::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
};

}  // namespace game::test
