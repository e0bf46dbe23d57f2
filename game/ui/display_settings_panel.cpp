/*
 * Lets the player change display options and key bindings. The display handlers edit
 * Settings::mDisplay and end in changed(), which applies, saves and relabels. Rebinding takes
 * several frames: captureKey marks a slot as waiting, update polls the keyboard, and finishCapture
 * or cancelCapture ends it. A negative mCaptureAction means that nothing is waiting, and opening,
 * closing or unbinding the panel returns to that state.
 */
#include "game/ui/display_settings_panel.h"

#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/common/display_port.h"
#include "game/ui/menu_controls.h"
#include "game/ui/menu_panel.h"
#include "game/ui/settings.h"

namespace game {

namespace {

void label(eng::ui::Button* b, const std::string& text) {
    menu::setText(menu::buttonLabel(b), text);
}

// Lists the buttons unbind has to release. One that gains a listener in bind must be added here
// too, or its callback keeps pointing at this panel after unbind.
std::vector<eng::ui::Button*> buttonsOf(const DisplaySettingsPanel& p) {
    std::vector<eng::ui::Button*> out{p.mWindowButton,   p.mResolutionButton, p.mVsyncButton,
                                      p.mFrameCapButton, p.mScaleButton,      p.mResetKeysButton,
                                      p.mBackButton};
    for (const auto& slots : p.mKeyButtons)
        for (eng::ui::Button* b : slots) out.push_back(b);
    return out;
}

}  // namespace

void DisplaySettingsPanel::bind(std::function<void()> onBack) {
    using eng::ui::Button;
    mPanel = menu::findPanel("DisplayPanel");
    mWindowButton = menu::findComponentBelow<Button>(mPanel, "windowModeButton");
    mResolutionButton = menu::findComponentBelow<Button>(mPanel, "resolutionButton");
    mVsyncButton = menu::findComponentBelow<Button>(mPanel, "vsyncButton");
    mFrameCapButton = menu::findComponentBelow<Button>(mPanel, "frameCapButton");
    mScaleButton = menu::findComponentBelow<Button>(mPanel, "renderScaleButton");
    mResetKeysButton = menu::findComponentBelow<Button>(mPanel, "ResetKeysButton");
    mBackButton = menu::findComponentBelow<Button>(mPanel, "BackButton");
    for (int a = 0; a < CarInput::kActions; ++a)
        for (int s = 0; s < 2; ++s) {
            // The scene's button names follow this pattern: the action's name, "Key", then slot 0
            // or 1.
            std::string name = std::string(CarInput::actionName(static_cast<CarInput::Action>(a))) +
                               "Key" + std::to_string(s);
            mKeyButtons[a][s] = menu::findComponentBelow<Button>(mPanel, name);
            // The action and slot are captured by value, since the loop variables are gone by the
            // time the button is clicked.
            menu::listen(mKeyButtons[a][s],
                         [this, a, s] { captureKey(static_cast<CarInput::Action>(a), s); });
        }
    menu::listen(mWindowButton, [this] { toggleFullscreen(); });
    menu::listen(mResolutionButton, [this] { nextResolution(); });
    menu::listen(mVsyncButton, [this] { toggleVsync(); });
    menu::listen(mFrameCapButton, [this] { nextFrameCap(); });
    menu::listen(mScaleButton, [this] { nextRenderScale(); });
    menu::listen(mResetKeysButton, [this] { resetKeys(); });
    // The callback is moved into the listener, which owns it from here on. An empty one is
    // allowed; Back then does nothing.
    menu::listen(mBackButton, [onBack = std::move(onBack)] {
        if (onBack) onBack();
    });
    mCaptureAction = -1;
    if (mPanel) mPanel->setActive(false);
    refresh();
}

void DisplaySettingsPanel::unbind() {
    for (eng::ui::Button* b : buttonsOf(*this)) menu::unlisten(b);
    if (mPanel) mPanel->setActive(false);
    mCaptureAction = -1;
    // With the panel forgotten, isOpen answers false and close has nothing to hide.
    mPanel = nullptr;
}

void DisplaySettingsPanel::open() {
    mCaptureAction = -1;
    // The window may have been switched with F11 or Alt+Return since.
    Settings::mDisplay.fullscreen = DisplayPort::get().fullscreen();
    refresh();
    if (mPanel) mPanel->setActive(true);
}

void DisplaySettingsPanel::close() {
    mCaptureAction = -1;
    if (mPanel) mPanel->setActive(false);
}

bool DisplaySettingsPanel::isOpen() const { return mPanel && mPanel->activeSelf(); }

void DisplaySettingsPanel::refresh() {
    const DisplaySettings& d = Settings::mDisplay;
    label(mWindowButton, d.fullscreen ? "Full screen" : "Window");
    label(mResolutionButton, std::to_string(d.width) + " x " + std::to_string(d.height));
    label(mVsyncButton, d.vsync ? "On" : "Off");
    label(mFrameCapButton, d.frameCap > 0 ? std::to_string(d.frameCap) + " fps" : "No cap");
    // Rounded, not cut off, so a product just below a whole number does not show one percent too
    // little.
    label(mScaleButton,
          std::to_string(static_cast<int>(std::lround(d.renderScale * 100.0f))) + " %");
    for (int a = 0; a < CarInput::kActions; ++a)
        for (int s = 0; s < 2; ++s) {
            eng::Key k = CarInput::binding(static_cast<CarInput::Action>(a)).keys[s];
            // The waiting prompt takes precedence over the slot's present key, which stays bound
            // until a new one arrives.
            bool waiting = mCaptureAction == a && mCaptureSlot == s;
            label(mKeyButtons[a][s], waiting               ? "Press a key"
                                     : k == eng::Key::None ? "-"
                                                           : eng::Input::keyName(k));
        }
}

// The common end of every display change. Key changes call Save and refresh themselves, as they
// have nothing to apply to the window.
void DisplaySettingsPanel::changed() {
    Settings::ApplyDisplay();
    Settings::Save();
    refresh();
}

void DisplaySettingsPanel::toggleFullscreen() {
    // Flips the window's actual state, not the stored one, which is out of date if the window was
    // switched by other means.
    Settings::mDisplay.fullscreen = !DisplayPort::get().fullscreen();
    changed();
}

void DisplaySettingsPanel::nextResolution() {
    std::vector<DisplayMode> modes = DisplayPort::get().modes();
    if (modes.empty()) return;
    DisplaySettings& d = Settings::mDisplay;
    // From the largest mode down, then round again; an unlisted size starts at the largest.
    size_t next = 0;
    // The last match counts, so when a size is listed twice in a row the step leads past both
    // entries instead of sticking at the first.
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == d.width && modes[i].height == d.height) next = (i + 1) % modes.size();
    d.width = modes[next].width;
    d.height = modes[next].height;
    changed();
}

void DisplaySettingsPanel::toggleVsync() {
    Settings::mDisplay.vsync = !Settings::mDisplay.vsync;
    changed();
}

void DisplaySettingsPanel::nextFrameCap() {
    int& cap = Settings::mDisplay.frameCap;
    const int n = static_cast<int>(std::size(Settings::kFrameCaps));
    // Stays -1 for a cap that is not in the list, so (-1 + 1) % n picks the first entry. The last
    // entry wraps there as well.
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (Settings::kFrameCaps[i] == cap) at = i;
    cap = Settings::kFrameCaps[(at + 1) % n];
    changed();
}

void DisplaySettingsPanel::nextRenderScale() {
    float& scale = Settings::mDisplay.renderScale;
    const int n = static_cast<int>(std::size(Settings::kRenderScales));
    int at = -1;
    // Scales are compared with a tolerance because equal settings may differ slightly as floats.
    // List entries closer together than 0.01 would be confused with each other.
    for (int i = 0; i < n; ++i)
        if (std::fabs(Settings::kRenderScales[i] - scale) < 0.01f) at = i;
    scale = Settings::kRenderScales[(at + 1) % n];
    changed();
}

// Only one slot can wait at a time: choosing another moves the capture there, and the refresh
// gives the earlier slot its key name back.
void DisplaySettingsPanel::captureKey(CarInput::Action action, int slot) {
    mCaptureAction = static_cast<int>(action);
    mCaptureSlot = slot;
    // The key that pressed the button (Return, Space) is not the new key.
    mCaptureFrame = eng::Time::frameCount();
    refresh();
}

void DisplaySettingsPanel::finishCapture(eng::Key key) {
    if (mCaptureAction < 0) return;
    CarInput::setKey(static_cast<CarInput::Action>(mCaptureAction), mCaptureSlot, key);
    // Cleared before the refresh, or the slot would go on showing the prompt.
    mCaptureAction = -1;
    Settings::Save();
    refresh();
}

// Returns whether a capture was pending, so the caller can tell an Escape that ended it from one
// meant for the screen.
bool DisplaySettingsPanel::cancelCapture() {
    if (mCaptureAction < 0) return false;
    mCaptureAction = -1;
    refresh();
    return true;
}

void DisplaySettingsPanel::resetKeys() {
    // A slot still waiting is dropped first, so the next key press cannot overwrite a restored
    // binding.
    mCaptureAction = -1;
    CarInput::resetBindings();
    Settings::Save();
    refresh();
}

// Has to run every frame while a slot waits, since it looks for keys that went down in the current
// frame.
void DisplaySettingsPanel::update() {
    if (mCaptureAction < 0 || eng::Time::frameCount() == mCaptureFrame) return;
    // Value 0 is passed over. If several keys go down in one frame, the lowest-numbered one
    // decides, because the loop returns at the first it finds.
    for (int i = 1; i < static_cast<int>(eng::Key::Count); ++i) {
        auto k = static_cast<eng::Key>(i);
        if (!eng::Input::getKeyDown(k)) continue;
        if (k == eng::Key::Escape) return;  // the screen's Escape cancels
        // Delete and Backspace empty the slot, so neither can be bound to an action here.
        finishCapture(k == eng::Key::Delete || k == eng::Key::Backspace ? eng::Key::None : k);
        return;
    }
}

}  // namespace game
