/*
 * Runs the screens as a state machine: Init fills a map with one object per StateType, and
 * LoadState or LoadPrevState ends the current screen with Deinit before the next one gets Init.
 * currentState is a bare pointer into that map, so it has to be cleared before its screen is
 * destroyed. Update and GuiUpdate pass the frame on to the current screen; GuiUpdate then moves
 * the fade alpha towards its target and draws the dark texture last, on top of the screen's
 * overlay.
 */
#include "game/ui/gui_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/pointer_hook.h"
#include "game/common/audio_port.h"
#include "game/ui/car_select_state.h"
#include "game/ui/credits_state.h"
#include "game/ui/in_game_state.h"
#include "game/ui/main_menu_state.h"
#include "game/ui/menu_sprites.h"
#include "game/ui/options_menu_state.h"
#include "game/ui/road_select_state.h"

namespace game {

GuiManager* GuiManager::mInstance = nullptr;

// Once Deinit has cleared mInstance, the next call builds a new object that needs its own Init.
GuiManager& GuiManager::GetInstance() {
    if (!mInstance) mInstance = new GuiManager();
    return *mInstance;
}

void GuiManager::Init() {
    mStates = std::make_unique<std::map<GuiState::StateType, std::unique_ptr<GuiState>>>();
    currentState = nullptr;
    RegisterState(std::make_unique<MainMenuState>());
    RegisterState(std::make_unique<CarSelectState>());
    RegisterState(std::make_unique<RoadSelectState>());
    RegisterState(std::make_unique<InGameState>());
    RegisterState(std::make_unique<CreditsState>());
    RegisterState(std::make_unique<OptionsMenuState>());
    // Every menu and panel button clicks audibly; held race controls do not.
    eng::ui::Button::clickHook = [](eng::ui::Button& b) {
        // A PointerHook on the button's object is what marks it as a held control and keeps it
        // silent.
        if (!b.sceneObject().getComponent<eng::ui::PointerHook>())
            AudioPort::get().playUiSound("Sounds/ui_click");
    };
    mFadeSpeed = 1.0f;
    mCurrentScreenAlpha = 0.0f;
    mTargetScreenAlpha = 0.0f;
    registerMenuSprites();
    mDarkTexture = eng::Resources::load<eng::Texture>("Textures/black");
}

void GuiManager::Deinit() {
    // Must come before mStates is cleared, which destroys the screen currentState points to.
    if (currentState) {
        currentState->Deinit();
        currentState = nullptr;
    }
    if (mStates) mStates->clear();
    mDarkTexture = nullptr;
    mStates.reset();
    // The hook is static, so it would outlive the manager if it were left set.
    eng::ui::Button::clickHook = nullptr;
    // `this` is deleted through the local copy; no member may be touched afterwards.
    GuiManager* self = mInstance;
    mInstance = nullptr;
    delete self;
}

void GuiManager::RegisterState(std::unique_ptr<GuiState> state) {
    if (!state) return;
    if (!mStates)
        mStates = std::make_unique<std::map<GuiState::StateType, std::unique_ptr<GuiState>>>();
    // Read before the std::move below empties `state`.
    GuiState::StateType t = state->GetStateType();
    // A replaced screen that is current is let go first, so no dangling current state remains.
    if (auto it = mStates->find(t);
        it != mStates->end() && it->second.get() == currentState && currentState) {
        currentState->Deinit();
        currentState = nullptr;
    }
    (*mStates)[t] = std::move(state);
}

GuiState* GuiManager::GetState(GuiState::StateType type) const {
    if (!mStates) return nullptr;
    auto it = mStates->find(type);
    return it == mStates->end() ? nullptr : it->second.get();
}

// currentState is set before Init runs, so code called from Init already sees the new screen as
// current. Loading the type that is already current restarts the same object and makes prevState
// that type too.
void GuiManager::LoadState(GuiState::StateType type, std::shared_ptr<GuiStateChangeInfo> info) {
    GuiState* next = GetState(type);
    if (!next) return;
    if (currentState) {
        prevState = currentState->GetStateType();
        currentState->Deinit();
        currentState = nullptr;
    }
    currentState = next;
    currentState->Init(std::move(info));
}

// Swaps the two screens: with options opened from the main menu, the first call returns to the
// menu and stores ST_OPTIONSMENU in prevState, so a second call opens options again.
void GuiManager::LoadPrevState() {
    GuiState* next = GetState(prevState);
    if (!next) return;
    GuiState::StateType was = currentState ? currentState->GetStateType() : GuiState::ST_COUNT;
    if (currentState) {
        currentState->Deinit();
        currentState = nullptr;
    }
    currentState = next;
    prevState = was;
    currentState->Init(nullptr);
}

void GuiManager::UnloadCurrentState() {
    if (!currentState) return;
    currentState->Deinit();
    currentState = nullptr;
}

void GuiManager::Update() {
    if (currentState) currentState->Update();
}

void GuiManager::GuiUpdate() {
    if (currentState) currentState->GuiUpdate();
    if (mCurrentScreenAlpha != mTargetScreenAlpha) {
        // Moves by a share of the remaining gap: speed 2 and a 0.1 s frame give t = 0.2, so alpha
        // goes 0, 0.2, 0.36 towards 1. The clamp keeps a long frame from overshooting the target.
        float t = std::clamp(mFadeSpeed * eng::Time::deltaTime(), 0.0f, 1.0f);
        mCurrentScreenAlpha += (mTargetScreenAlpha - mCurrentScreenAlpha) * t;
        // The approach is asymptotic: settle once the step is below one colour level.
        if (std::abs(mTargetScreenAlpha - mCurrentScreenAlpha) < 0.5f / 255.0f)
            mCurrentScreenAlpha = mTargetScreenAlpha;
    }
    if (mCurrentScreenAlpha > 0.0f) {
        // Gui::color is shared drawing state, so it is put back after the fade.
        eng::Color saved = eng::Gui::color;
        eng::Gui::color = eng::Color(1.0f, 1.0f, 1.0f, mCurrentScreenAlpha);
        eng::Vec2 s = eng::ui::screenSize();
        eng::Gui::drawTexture(eng::Rect{0.0f, 0.0f, s.x, s.y}, mDarkTexture.get());
        eng::Gui::color = saved;
    }
}

void GuiManager::SetScreenFade(bool dark, float speed) {
    mTargetScreenAlpha = dark ? 1.0f : 0.0f;
    mFadeSpeed = speed;
}

// Sets the target as well, or GuiUpdate would fade back to the old one.
void GuiManager::SetScreenAlpha(float alpha) { mCurrentScreenAlpha = mTargetScreenAlpha = alpha; }

void GuiManager::ResetMenuSelections() {
    CarSelectState::mAdShowState = false;
    CarSelectState::carIndex = 0;
    RoadSelectState::roadIndex = 0;
    // The menu level opens the car screen before this reset: let it show car 0
    // (not the car of the last visit) and start the camera there.
    if (auto* car = dynamic_cast<CarSelectState*>(currentState)) car->refreshAfterReset();
}

void GuiManager::ApplyShadowSettings() { OptionsMenuState::setShadowSettings(); }

}  // namespace game
