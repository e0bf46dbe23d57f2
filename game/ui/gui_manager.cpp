#include "game/ui/gui_manager.h"

namespace game {

GuiManager* GuiManager::mInstance = nullptr;

GuiManager& GuiManager::GetInstance() {
    if (!mInstance) mInstance = new GuiManager();
    return *mInstance;
}

void GuiManager::Init() {
    mStates = std::make_unique<std::map<GuiState::StateType, std::unique_ptr<GuiState>>>();
    // The six screens are registered here once they exist.
    mFadeSpeed = 1.0f;
    mCurrentScreenAlpha = 0.0f;
    mTargetScreenAlpha = 0.0f;
}

void GuiManager::Deinit() {
    if (currentState) {
        currentState->Deinit();
        currentState = nullptr;
    }
    mStates.reset();
    GuiManager* self = mInstance;
    mInstance = nullptr;
    delete self;
}

void GuiManager::RegisterState(std::unique_ptr<GuiState> state) {
    if (!state) return;
    if (!mStates) mStates = std::make_unique<std::map<GuiState::StateType, std::unique_ptr<GuiState>>>();
    GuiState::StateType t = state->GetStateType();
    if (auto it = mStates->find(t); it != mStates->end() && it->second.get() == currentState) currentState = nullptr;
    (*mStates)[t] = std::move(state);
}

void GuiManager::LoadState(GuiState::StateType type, std::shared_ptr<GuiStateChangeInfo> info) {
    if (!mStates) return;
    auto it = mStates->find(type);
    if (it == mStates->end()) return;
    if (currentState) {
        prevState = currentState->GetStateType();
        currentState->Deinit();
        currentState = nullptr;
    }
    currentState = it->second.get();
    currentState->Init(std::move(info));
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
    // The fade is drawn here once the fade texture and overlay exist.
}

void GuiManager::SetScreenFade(bool dark, float speed) {
    mTargetScreenAlpha = dark ? 1.0f : 0.0f;
    mFadeSpeed = speed;
}

void GuiManager::SetScreenAlpha(float alpha) { mCurrentScreenAlpha = mTargetScreenAlpha = alpha; }

void GuiManager::ResetMenuSelections() {
    // Filled in with the car and road selection screens (their class-wide indices).
}

}  // namespace game

namespace game {

void GuiManager::ApplyShadowSettings() {
    // Filled in with the options screen, which owns the shadow setting.
}

}  // namespace game
