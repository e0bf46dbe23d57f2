/*
 * Ties the settings controls to PlayerData: Init finds the controls, fills them from the stored
 * options and only then listens, and the handlers write each change back to the data. Volume
 * changes also go to AudioPort at once, while Deinit reads the toggle, applies the shadows and
 * calls StoreData. The display settings take the place of the main panel while they are open, and
 * escPressed deals with them before it leaves the screen. Controls absent from the layout stay
 * nullptr and are skipped.
 */
#include "game/ui/options_menu_state.h"

#include "engine/platform/platform.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/common/audio_port.h"
#include "game/common/player_data.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_panel.h"
#include "game/ui/settings.h"

namespace game {

std::function<bool(const std::string&)> OptionsMenuState::sOpenUrl = [](const std::string& url) {
    return eng::Platform::openURL(url);
};

namespace {
void setButtonLabel(eng::ui::Button* b, const char* text) {
    if (!b) return;
    if (auto* t = menu::findComponentBelow<eng::ui::Text>(&b->sceneObject(), "Text"))
        t->setText(text);
}
}  // namespace

void OptionsMenuState::Init(std::shared_ptr<GuiStateChangeInfo> info) {
    GuiState::Init(info);
    // Set anew on each entry, so a return screen from an earlier Init does not linger when info is
    // null.
    mNextState = ST_MAINMENU;
    // A change info without a valid return screen still leads somewhere.
    if (info && info->nextState >= ST_MAINMENU && info->nextState < ST_COUNT)
        mNextState = info->nextState;

    // Without the panel each lookup below gets a null parent and returns nullptr, so the screen
    // still runs, just without controls.
    mPanel = menu::findPanel("SettingsPanel");
    if (mPanel) mPanel->setActive(true);
    mBackButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "BackButton");
    mControlButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "ControlButton");
    mResetButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "ResetButton");
    mShadowButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "ShadowButton");
    mPolicyButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "policyButton");
    mLeftToggle = menu::findComponentBelow<eng::ui::Toggle>(mPanel, "leftToggle");
    mSensSlider = menu::findComponentBelow<eng::ui::Slider>(mPanel, "sensSlider");
    mSoundSlider = menu::findComponentBelow<eng::ui::Slider>(mPanel, "soundSlider");
    mMusicSlider = menu::findComponentBelow<eng::ui::Slider>(mPanel, "musicSlider");

    // Filled before the listeners are added, so no handler runs here.
    if (mSensSlider) mSensSlider->setValue(PlayerData::get().sensivity() * 100.0f);
    // The stored 0..1 becomes 0..100 on the slider: a volume of 0.35 shows as 35, and
    // onSoundSlider turns 35 back into 0.35.
    if (mSoundSlider) mSoundSlider->setValue(PlayerData::get().soundVolume() * 100.0f);
    if (mMusicSlider) mMusicSlider->setValue(PlayerData::get().musicVolume() * 100.0f);
    // Any number above zero counts as on. The toggle gets no listener; Deinit reads it and writes
    // back 1 or 0.
    if (mLeftToggle) mLeftToggle->setIsOn(PlayerData::get().reversedCtrl() > 0);

    updateControllerButton();
    updateShadowButton();

    if (mBackButton) mBackButton->onClick.addListener([this] { onButton(kBack); });
    if (mControlButton) mControlButton->onClick.addListener([this] { onButton(kController); });
    if (mShadowButton) mShadowButton->onClick.addListener([this] { onButton(kShadows); });
    if (mPolicyButton) mPolicyButton->onClick.addListener([this] { onButton(kPrivacyPolicy); });
    if (mSensSlider) mSensSlider->onValueChanged.addListener([this](float v) { onSensSlider(v); });
    if (mSoundSlider)
        mSoundSlider->onValueChanged.addListener([this](float v) { onSoundSlider(v); });
    if (mMusicSlider)
        mMusicSlider->onValueChanged.addListener([this](float v) { onMusicSlider(v); });

    // The screen offers no reset.
    if (mResetButton) mResetButton->sceneObject().setActive(false);

    mDisplayButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "DisplayButton");
    mAboutButton = menu::findComponentBelow<eng::ui::Button>(mPanel, "AboutButton");
    if (mDisplayButton) mDisplayButton->onClick.addListener([this] { openDisplaySettings(); });
    if (mAboutButton) mAboutButton->onClick.addListener([this] { showAbout(); });
    // The display panel is given closeDisplaySettings as its way out, because closing it must also
    // bring the main panel back.
    mDisplayPanel.bind([this] { closeDisplaySettings(); });
}

void OptionsMenuState::openDisplaySettings() {
    // Without a display panel the main one has to stay, or nothing would be left on show.
    if (!mDisplayPanel.mPanel) return;
    if (mPanel) mPanel->setActive(false);
    mDisplayPanel.open();
}

void OptionsMenuState::closeDisplaySettings() {
    mDisplayPanel.close();
    if (mPanel) mPanel->setActive(true);
}

void OptionsMenuState::showAbout() {
    // The about screen leads back to the main menu, which leads on to the cars.
    GuiManager::GetInstance().LoadState(ST_CREDITS, nullptr);
}

void OptionsMenuState::Update() { mDisplayPanel.update(); }

void OptionsMenuState::Deinit() {
    mInfo = nullptr;
    // Has to come before StoreData, or the last position of the toggle would not be stored.
    if (mLeftToggle) PlayerData::get().reversedCtrl() = mLeftToggle->isOn() ? 1 : 0;
    setShadowSettings();
    PlayerData::get().StoreData();
    mDisplayPanel.unbind();
    if (mPanel) {
        // Init adds its handlers on each entry, so they are dropped here. Left in place, they
        // would run twice on the next visit, and one press of the controller button would step
        // from 0 to 2. This clears every listener on the control, including those added elsewhere.
        for (eng::ui::Button* b : {mBackButton, mControlButton, mResetButton, mShadowButton,
                                   mPolicyButton, mDisplayButton, mAboutButton})
            if (b) b->onClick.removeAllListeners();
        for (eng::ui::Slider* s : {mSensSlider, mSoundSlider, mMusicSlider})
            if (s) s->onValueChanged.removeAllListeners();
        mPanel->setActive(false);
    }
}

void OptionsMenuState::escPressed() {
    // One step back per press: a running key capture ends first, then the open display settings
    // close, and only then is the screen left.
    if (mDisplayPanel.cancelCapture()) return;
    if (mDisplayPanel.isOpen()) {
        closeDisplaySettings();
        return;
    }
    GuiManager::GetInstance().LoadState(mNextState, nullptr);
}

void OptionsMenuState::onButton(int i) {
    switch (i) {
        case kBack:
            GuiManager::GetInstance().LoadState(mNextState, nullptr);
            break;
        case kController:
            // Cycles through 0, 1 and 2, as (2 + 1) % 3 is 0 again. A stored value that is too
            // large comes back into range: 7 becomes 8 % 3 = 2.
            PlayerData::get().controller() = (PlayerData::get().controller() + 1) % 3;
            updateControllerButton();
            break;
        case kShadows:
            // Seen when the screen is left: Deinit applies it.
            PlayerData::get().shadows() = (PlayerData::get().shadows() + 1) % 3;
            updateShadowButton();
            break;
        case kPrivacyPolicy:
            // Calling an empty std::function throws, so the test lets a cleared opener turn the
            // button into a no-op.
            if (sOpenUrl) sOpenUrl(Settings::mPrivacyPolicyUrl);
            break;
        default:
            break;
    }
}

void OptionsMenuState::onSensSlider(float v) { PlayerData::get().sensivity() = v * 0.01f; }

void OptionsMenuState::onSoundSlider(float v) {
    PlayerData::get().soundVolume() = v * 0.01f;
    AudioPort::get().setListenerVolume(PlayerData::get().soundVolume());
}

void OptionsMenuState::onMusicSlider(float v) {
    PlayerData::get().musicVolume() = v * 0.01f;
    AudioPort::get().setMusicVolume(PlayerData::get().musicVolume());
}

void OptionsMenuState::updateControllerButton() {
    static const char* const kLabels[] = {"Buttons", "Tilt", "Wheel"};
    int c = PlayerData::get().controller();
    // The test guards the array access: a stored value outside 0..2 leaves the label as it was.
    if (c >= 0 && c < 3) setButtonLabel(mControlButton, kLabels[c]);
}

void OptionsMenuState::updateShadowButton() {
    static const char* const kLabels[] = {"Disabled", "Medium", "High"};
    int s = PlayerData::get().shadows();
    if (s >= 0 && s < 3) setButtonLabel(mShadowButton, kLabels[s]);
}

// Depends on PlayerData and the main light alone, not on this screen's controls, so it can be
// called without an open options screen. Without a light the global settings are left alone too.
void OptionsMenuState::setShadowSettings() {
    eng::Light* light = eng::Light::main();
    if (!light) return;
    eng::RenderSettings& rs = eng::RenderSettings::get();
    switch (PlayerData::get().shadows()) {
        case 0:
            light->shadows = eng::ShadowType::None;  // cascades and distance keep their values
            break;
        case 1:
            light->shadows = eng::ShadowType::Hard;
            rs.shadowCascades = 0;
            rs.shadowDistance = 60.0f;
            light->shadowResolution = eng::ShadowResolution::Medium;
            break;
        case 2:
            light->shadows = eng::ShadowType::Soft;
            rs.shadowCascades = 2;
            rs.shadowDistance = 70.0f;
            light->shadowResolution = eng::ShadowResolution::VeryHigh;
            break;
        default:
            break;  // out of range: the light stays as it is
    }
}

}  // namespace game
