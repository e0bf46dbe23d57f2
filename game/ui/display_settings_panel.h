#pragma once
// The display and key settings, a panel the options screen opens over itself:
// window or full screen, resolution (the display's modes), vertical sync, the
// frame cap and the render scale, applied at once; the driving keys, two per
// action, rebound by clicking a key button and pressing the new key, with a
// reset. Every change is written to the settings file at once.
#include <array>
#include <functional>

#include "game/vehicles/car_input.h"

namespace eng {
class SceneObject;
namespace ui {
class Button;
}
}  // namespace eng

namespace game {

class DisplaySettingsPanel {
  public:
    /// Finds "DisplayPanel" below "_menuUI" and wires its buttons; `onBack` runs on Back.
    void bind(std::function<void()> onBack);
    /// Removes the listeners and hides the panel.
    void unbind();
    void open();
    void close();
    bool isOpen() const;
    /// Key capture (call every frame while the screen is current).
    void update();
    /// Escape: cancels a key capture; true when it did (the screen then keeps the panel open).
    bool cancelCapture();
    /// The button labels from the current settings.
    void refresh();
    bool capturing() const { return mCaptureAction >= 0; }

    // Cycles (the settings screen's buttons).
    void toggleFullscreen();
    void nextResolution();
    void toggleVsync();
    void nextFrameCap();
    void nextRenderScale();
    /// Starts waiting for the key of `action`'s `slot`.
    void captureKey(CarInput::Action action, int slot);
    /// Binds a captured key (None clears the slot).
    void finishCapture(eng::Key key);
    void resetKeys();

    eng::SceneObject* mPanel = nullptr;
    eng::ui::Button* mWindowButton = nullptr;
    eng::ui::Button* mResolutionButton = nullptr;
    eng::ui::Button* mVsyncButton = nullptr;
    eng::ui::Button* mFrameCapButton = nullptr;
    eng::ui::Button* mScaleButton = nullptr;
    eng::ui::Button* mResetKeysButton = nullptr;
    eng::ui::Button* mBackButton = nullptr;
    std::array<std::array<eng::ui::Button*, 2>, CarInput::kActions> mKeyButtons{};

  private:
    void changed();

    int mCaptureAction = -1, mCaptureSlot = 0;
    long long mCaptureFrame = -1;
};

}  // namespace game
