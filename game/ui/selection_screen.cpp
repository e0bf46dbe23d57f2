/*
 * Drives the controls common to the car and road screens. bindShared finds them and sends their
 * presses to the screen's own onButton, from where handleSharedButton takes the common ones. A
 * purchase or an advert needs two presses: the first opens the dialog, and Yes then reads the
 * dialog's caption to learn what was asked, so the wording of the questions is part of the logic.
 * browseWithArrows shares the left and right keys between the dialog and the browsing, and
 * unbindShared undoes the binding when the screen is left.
 */
#include "game/ui/selection_screen.h"

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/navigation.h"
#include "game/ui/car_select_state.h"
#include "game/ui/game_port.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_controls.h"
#include "game/ui/menu_panel.h"

namespace game {

void SelectionScreen::bindShared(const char* panelName, const char* cameraName) {
    mAdImageTimer = 0.0f;
    // Both flags start equal, so the first Update finds no change to apply.
    mButtonStates = mLastButtonStates = true;
    eng::SceneObject* cam = eng::SceneObject::find(cameraName);
    mShowCamera = cam ? cam->getComponent<eng::Camera>() : nullptr;
    eng::SceneObject* ui = eng::SceneObject::find("_menuUI");
    mPanel = menu::findBelow(ui, panelName);
    menu::setShown(mPanel, true);

    using eng::ui::Button;
    using eng::ui::RawImage;
    using eng::ui::Text;
    using menu::findComponentBelow;
    mLockImage = findComponentBelow<RawImage>(mPanel, "LockImage");
    mPlusLogo = findComponentBelow<RawImage>(ui, "PlusLogo");
    mAdImage = findComponentBelow<RawImage>(ui, "adImage");
    mMoneyText = findComponentBelow<Text>(ui, "MoneyText");
    mPriceText = findComponentBelow<Text>(mPanel, "PriceText");
    mNameText = findComponentBelow<Text>(mPanel, "NameText");
    mAdButton = findComponentBelow<Button>(ui, "adButton");
    mSettingsButton = findComponentBelow<Button>(ui, "OptionsButton");
    mPrevButton = findComponentBelow<Button>(mPanel, "prevButton");
    mNextButton = findComponentBelow<Button>(mPanel, "nextButton");
    mBuyButton = findComponentBelow<Button>(mPanel, "BuyButton");
    mYesNoPanel = menu::findBelow(ui, "yesNoPanel");
    mYesNoText = findComponentBelow<Text>(mYesNoPanel, "captionText");
    mYesButton = findComponentBelow<Button>(mYesNoPanel, "yesButton");
    mNoButton = findComponentBelow<Button>(mYesNoPanel, "noButton");

    menu::setText(mMoneyText, std::to_string(PlayerData::get().money()));
    menu::setShown(mAdImage, false);
    menu::listen(mAdButton, [this] { onButton(kAdvert); });
    menu::listen(mSettingsButton, [this] { onButton(kOptions); });
    menu::listen(mPrevButton, [this] { onButton(kPrevious); });
    menu::listen(mNextButton, [this] { onButton(kNext); });
    menu::listen(mBuyButton, [this] { onButton(kBuy); });
    menu::listen(mYesButton, [this] { onButton(kYes); });
    menu::listen(mNoButton, [this] { onButton(kNo); });
    menu::setShown(mYesNoPanel, false);
}

// The top bar and dialog buttons are looked up below the whole menu, not this screen's panel, so
// hiding the panel is not enough: a listener left on would still call this object.
void SelectionScreen::unbindShared() {
    for (eng::ui::Button* b :
         {mPrevButton, mNextButton, mBuyButton, mSettingsButton, mAdButton, mYesButton, mNoButton})
        menu::unlisten(b);
    if (mPanel) mPanel->setActive(false);
    // browseWithArrows may have left sideways moves off; they are given back here.
    eng::ui::Navigation::setHorizontalMoves(true);
    // The bindings die with the scene; the next Init makes new ones.
    mPanel = nullptr;
    mShowCamera = nullptr;
}

void SelectionScreen::showConfirmation(const std::string& txt, bool warning) {
    menu::setShown(mYesNoPanel, true);
    menu::setText(mYesNoText, txt);
    // A notice's only button sits in the middle; a question moves Yes 185 to the left to make room
    // for No.
    menu::setAnchoredPosition(mYesButton,
                              warning ? eng::Vec2(0.0f, 20.0f) : eng::Vec2(-185.0f, 20.0f));
    menu::setShown(mNoButton, !warning);
    // A notice's single button only closes the dialog.
    menu::setText(menu::buttonLabel(mYesButton), warning ? "OK" : "Yes");
    // Questions that quit or spend credits start on No, so a stray Return never answers yes.
    bool destructive =
        !warning &&
        (txt.find("Exit") != std::string::npos || txt.find("credits?") != std::string::npos) &&
        txt.find("Watch") == std::string::npos;
    // "Unlock road for 500 credits?" starts on No. "Watch a video for 2000 credits?" also holds
    // "credits?" but spends nothing, so the Watch test lets it start on Yes, just as a notice
    // starts on its OK.
    if (mYesButton) mYesButton->setDefaultFocus(!destructive);
    if (mNoButton) mNoButton->setDefaultFocus(destructive);
}

bool SelectionScreen::escapeDialog() {
    if (!mYesNoPanel || !mYesNoPanel->activeInHierarchy()) return false;
    onButton(kNo);  // for a notice the same as its OK
    return true;
}

void SelectionScreen::browseWithArrows() {
    bool dialog = mYesNoPanel && mYesNoPanel->activeInHierarchy();
    // Set before the early return, so the call after the dialog opens or closes hands the keys
    // over.
    eng::ui::Navigation::setHorizontalMoves(dialog);
    if (dialog || !mPanel || !mPanel->activeInHierarchy()) return;
    using eng::Input;
    using eng::Key;
    using eng::PadButton;
    bool left = Input::getKeyDown(Key::Left), right = Input::getKeyDown(Key::Right);
    for (int pad = 0; pad < Input::gamepadCount(); ++pad) {
        left = left || Input::gamepadButtonDown(PadButton::DPadLeft, pad);
        right = right || Input::gamepadButtonDown(PadButton::DPadRight, pad);
    }
    // Through the arrow buttons, so an advert or the ends of the list stop it as they stop a click.
    auto usable = [](eng::ui::Button* b) {
        return b && b->isActiveAndEnabled() && b->interactable();
    };
    // Left and right pressed in the same frame cancel out.
    if (left && !right && usable(mPrevButton)) onButton(kPrevious);
    if (right && !left && usable(mNextButton)) onButton(kNext);
}

bool SelectionScreen::handleSharedButton(int i) {
    switch (i) {
        case kBuy: {
            // This step only asks; credits are taken under kYes. Having exactly the price is
            // enough.
            int price = shownPrice();
            if (PlayerData::get().money() < price)
                showConfirmation("Insufficient credits!", true);
            else
                showConfirmation(std::string("Unlock ") + shownNoun() + " for " +
                                     std::to_string(price) + " credits?",
                                 false);
            return true;
        }
        case kYes: {
            menu::setShown(mYesNoPanel, false);
            // A notice's OK arrives here as well: "Insufficient credits!" does not contain
            // "credits?", so it falls through to answerYes, which does nothing unless a screen
            // overrides it.
            std::string caption = mYesNoText ? mYesNoText->text() : std::string();
            // Must come before the credits test: the advert question holds "credits?" too and
            // would otherwise be taken as a purchase of the item on show.
            if (caption.find("Watch") != std::string::npos) {
                if (GamePort* gm = GamePort::get()) gm->ShowRewardedAd("rewardedVideo");
            } else if (caption.find("credits?") != std::string::npos) {
                // The credits are checked again: they may have changed since the question.
                if (shownUnlocked() || !menu::spendCredits(shownPrice(), mMoneyText)) return true;
                // Reached only when the item was still locked and the payment went through, so an
                // owned item is not charged again. The save follows both changes and so records
                // them together.
                unlockShown();
                PlayerData::get().StoreData();
                menu::showUnlocked(shownUnlocked(), chooseButton(), mBuyButton, mLockImage,
                                   mPriceText);
            } else {
                answerYes(caption);
            }
            return true;
        }
        case kNo:
            menu::setShown(mYesNoPanel, false);
            return true;
        case kOptions: {
            auto next = std::make_shared<GuiStateChangeInfo>();
            // Names this screen in the request, so the options state can tell where it was opened
            // from.
            next->nextState = GetStateType();
            GuiManager::GetInstance().LoadState(ST_OPTIONSMENU, next);
            return true;
        }
        case kAdvert:
            if (CarSelectState::mAdShowState)
                showConfirmation("You can retry after a race!", true);
            else
                showConfirmation("Watch a video for 2000 credits?", false);
            return true;
        default:
            return false;
    }
}

}  // namespace game
