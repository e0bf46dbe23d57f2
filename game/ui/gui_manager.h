#pragma once
// Owns one object per screen, keeps at most one current, forwards the frame
// and overlay work to it and draws the full-screen black fade over everything.
#include <map>
#include <memory>

#include "game/ui/gui_state.h"

namespace eng {
class Texture;
}

namespace game {

class GuiManager {
  public:
    /// Built empty on first use.
    static GuiManager& GetInstance();
    static bool HasInstance() { return mInstance != nullptr; }

    /// Registers the six screens, resets the fade and loads "Textures/black".
    void Init();
    /// Deinit of the current screen, then everything dropped, mInstance cleared.
    void Deinit();
    /// mStates[type] = state, replacing one of the same type.
    void RegisterState(std::unique_ptr<GuiState> state);
    /// Deinit of the current screen, then Init of the one registered under `type`;
    /// nothing at all when no screen has that type.
    void LoadState(GuiState::StateType type, std::shared_ptr<GuiStateChangeInfo> info);
    /// Back to the screen of type prevState, without change info.
    void LoadPrevState();
    void UnloadCurrentState();
    GuiState* GetCurrentState() const { return currentState; }
    /// The registered screen of `type`, or nullptr.
    GuiState* GetState(GuiState::StateType type) const;
    /// The current screen's Update.
    void Update();
    /// The current screen's overlay, then the fade on top.
    void GuiUpdate();
    /// Fade towards black (`dark`) or clear at `speed` (fraction of the gap per second).
    void SetScreenFade(bool dark, float speed);
    /// Jumps to `alpha` without fading.
    void SetScreenAlpha(float alpha);
    float GetScreenAlpha() const { return mCurrentScreenAlpha; }

    /// For the menu level on entry: car 0, road 0, the rewarded video allowed again.
    void ResetMenuSelections();
    /// For the levels: applies the stored shadow option to the scene's lights.
    void ApplyShadowSettings();

    static GuiManager* mInstance;
    std::unique_ptr<std::map<GuiState::StateType, std::unique_ptr<GuiState>>> mStates;
    GuiState* currentState = nullptr;
    GuiState::StateType prevState = GuiState::ST_MAINMENU;
    std::shared_ptr<eng::Texture> mDarkTexture;
    float mCurrentScreenAlpha = 0.0f;
    float mTargetScreenAlpha = 0.0f;
    float mFadeSpeed = 1.0f;

  private:
    GuiManager() = default;
};

}  // namespace game
