#pragma once
// The settings screen of the menu scene: controller kind, mirrored controls,
// steering sensitivity, sound and music volumes, shadow quality and the
// privacy policy. Volumes apply at once; everything is stored on leaving.
#include <functional>
#include <string>

#include "game/ui/display_settings_panel.h"
#include "game/ui/gui_state.h"

namespace eng {
class SceneObject;
namespace ui {
class Button;
class Slider;
class Toggle;
}  // namespace ui
}  // namespace eng

namespace game {

class OptionsMenuState : public GuiState {
  public:
    OptionsMenuState() : GuiState(ST_OPTIONSMENU) {}

    /// Shows "SettingsPanel", fills the controls from the data store, then listens.
    /// `info->nextState` is the screen Back returns to (the main menu without info).
    void Init(std::shared_ptr<GuiStateChangeInfo> info) override;
    /// Reads the toggle, applies the shadows, stores every option, hides the panel.
    void Deinit() override;
    /// Same as Back; over the display settings it closes them (or cancels a key capture).
    void escPressed() override;
    /// Key capture of the display and key settings.
    void Update() override;

    /// The display and key settings over this screen ("DisplayButton"), and back.
    void openDisplaySettings();
    void closeDisplaySettings();
    /// "AboutButton": the about and credits screen.
    void showAbout();

    /// 0 Back, 1 controller kind, 3 shadow quality, 4 privacy policy; others do nothing.
    static constexpr int kBack = 0, kController = 1, kShadows = 3, kPrivacyPolicy = 4;
    void onButton(int i);
    /// Slider values are 0..100; the stored options 0..1.
    void onSensSlider(float v);
    void onSoundSlider(float v);
    void onMusicSlider(float v);
    /// "Buttons" / "Tilt" / "Wheel" on the controller button.
    void updateControllerButton();
    /// "Disabled" / "Medium" / "High" on the shadow button.
    void updateShadowButton();

    /// Applies the stored shadow option to the scene's directional light and the
    /// global cascades and distance; nothing without a light.
    static void setShadowSettings();

    /// Opens an address in the system browser (the platform's opener; tests replace it).
    static std::function<bool(const std::string&)> sOpenUrl;

    eng::SceneObject* mPanel = nullptr;
    eng::ui::Button* mBackButton = nullptr;
    eng::ui::Button* mControlButton = nullptr;
    eng::ui::Button* mResetButton = nullptr;
    eng::ui::Button* mShadowButton = nullptr;
    eng::ui::Button* mPolicyButton = nullptr;
    eng::ui::Toggle* mLeftToggle = nullptr;
    eng::ui::Slider* mSensSlider = nullptr;
    eng::ui::Slider* mSoundSlider = nullptr;
    eng::ui::Slider* mMusicSlider = nullptr;
    StateType mNextState = ST_MAINMENU;
    eng::ui::Button* mDisplayButton = nullptr;
    eng::ui::Button* mAboutButton = nullptr;
    DisplaySettingsPanel mDisplayPanel;
};

}  // namespace game
