#pragma once
// What the car and road selection screens share: the top bar (credits, advert
// and options buttons), the yes/no dialog, the browsing arrows and the buy
// button with the lock and price of the item on show.
#include <string>

#include "game/ui/gui_state.h"

namespace eng {
class Camera;
class SceneObject;
namespace ui {
class Button;
class RawImage;
class Text;
}  // namespace ui
}  // namespace eng

namespace game {

class SelectionScreen : public GuiState {
  public:
    using GuiState::GuiState;

    /// Opens the dialog: a question (yes / no) or a notice (`warning`: one centred "OK").
    void showConfirmation(const std::string& txt, bool warning);

    eng::SceneObject* mPanel = nullptr;
    eng::Camera* mShowCamera = nullptr;
    eng::ui::Button* mPrevButton = nullptr;
    eng::ui::Button* mNextButton = nullptr;
    eng::ui::Button* mBuyButton = nullptr;
    eng::ui::Button* mSettingsButton = nullptr;
    eng::ui::Button* mAdButton = nullptr;
    eng::ui::Text* mMoneyText = nullptr;
    eng::ui::Text* mPriceText = nullptr;
    eng::ui::Text* mNameText = nullptr;  ///< the display name of the car or road on show
    eng::ui::RawImage* mAdImage = nullptr;
    eng::ui::RawImage* mLockImage = nullptr;
    eng::ui::RawImage* mPlusLogo = nullptr;
    bool mButtonStates = true;
    bool mLastButtonStates = true;
    float mAdImageTimer = 0.0f;
    eng::SceneObject* mYesNoPanel = nullptr;
    eng::ui::Button* mYesButton = nullptr;
    eng::ui::Button* mNoButton = nullptr;
    eng::ui::Text* mYesNoText = nullptr;

  protected:
    /// Button codes both screens use; each screen adds its own.
    static constexpr int kAdvert = -2, kOptions = -1, kPrevious = 2, kNext = 3, kBuy = 4, kYes = 10,
                         kNo = 11;

    /// Shows `panelName` below "_menuUI", finds the shared controls and wires
    /// them to `onButton` with the shared codes.
    void bindShared(const char* panelName, const char* cameraName);
    virtual void onButton(int i) = 0;
    /// Drops the shared listeners and hides the panel.
    void unbindShared();
    /// The buttons both screens handle alike (buy, yes, no, options, advert);
    /// false for the others.
    bool handleSharedButton(int i);
    /// Escape while the dialog is open answers it No (closes a notice); false when it was closed.
    bool escapeDialog();
    /// Left / Right browse the items (through the arrow buttons) unless the dialog
    /// is open, where they go between its answers. Run every frame.
    void browseWithArrows();
    /// The dialog's yes to a question this base does not know ("Exit Game?").
    virtual void answerYes(const std::string& /*caption*/) {}

    // The item on show (the car or the road).
    virtual bool shownUnlocked() const = 0;
    virtual int shownPrice() const = 0;
    virtual void unlockShown() = 0;
    /// "vehicle" or "road", for the price question.
    virtual const char* shownNoun() const = 0;
    /// The button that goes on with the item (Select or Start).
    virtual eng::ui::Button* chooseButton() const = 0;
};

}  // namespace game
