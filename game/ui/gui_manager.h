#pragma once
// Owns one object per screen and keeps at most one current. This first cut
// carries the lifecycle the levels and the root component call; the screens,
// the fade texture and the fade drawing arrive with the screen work.
#include <map>
#include <memory>

#include "game/ui/gui_state.h"

namespace game {

class GuiManager {
public:
    /// Built empty on first use.
    static GuiManager& GetInstance();
    static bool HasInstance() { return mInstance != nullptr; }

    /// Registers the screens (none yet in this cut) and resets the fade.
    void Init();
    /// Deinit of the current screen, then everything dropped, mInstance cleared.
    void Deinit();
    /// mStates[type] = state, replacing one of the same type.
    void RegisterState(std::unique_ptr<GuiState> state);
    /// Deinit of the current screen, then Init of the one registered under `type`.
    void LoadState(GuiState::StateType type, std::shared_ptr<GuiStateChangeInfo> info);
    void UnloadCurrentState();
    GuiState* GetCurrentState() const { return currentState; }
    /// The current screen's Update.
    void Update();
    /// The current screen's overlay and the fade.
    void GuiUpdate();
    void SetScreenFade(bool dark, float speed);
    void SetScreenAlpha(float alpha);
    float GetScreenAlpha() const { return mCurrentScreenAlpha; }

    /// Seam for the menu level: resets the selection screens' indices and advert flag.
    void ResetMenuSelections();
    /// Seam for the levels: applies the stored shadow option to the scene's lights.
    void ApplyShadowSettings();

    static GuiManager* mInstance;
    std::unique_ptr<std::map<GuiState::StateType, std::unique_ptr<GuiState>>> mStates;
    GuiState* currentState = nullptr;
    GuiState::StateType prevState = GuiState::ST_MAINMENU;
    float mCurrentScreenAlpha = 0.0f;
    float mTargetScreenAlpha = 0.0f;
    float mFadeSpeed = 1.0f;

private:
    GuiManager() = default;
};

}  // namespace game
