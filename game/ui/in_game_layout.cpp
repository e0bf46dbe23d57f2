// Which HUD layout the race shows: the touch layout (pedals, steer buttons or
// wheel) while touch is the input in use, else the desktop layout, where the
// speed dial shrinks into the bottom-right corner, nothing covers the car and
// key hints stand where the buttons were for the first seconds of the first run.
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/common/utility.h"
#include "game/ui/in_game_state.h"
#include "game/vehicles/car_input.h"

namespace game {

namespace {
constexpr float kDesktopDialScale = 0.68f;
constexpr float kHintSeconds = 8.0f;
}  // namespace

bool InGameState::sKeyHintsShown = false;

InGameState::HudLayout InGameState::layoutFor(int controller, eng::InputDevice last) {
    // Tilt and Wheel exist only as touch controls: choosing them asks for the touch layout.
    if (controller == 1 || controller == 2) return HudLayout::Touch;
    return last == eng::InputDevice::Touch ? HudLayout::Touch : HudLayout::Desktop;
}

std::string InGameState::keyHintText(bool steer) {
    auto keys = [](CarInput::Action a) {
        std::string s;
        for (eng::Key k : CarInput::binding(a).keys) {
            if (k == eng::Key::None) continue;
            if (!s.empty()) s += " / ";
            s += eng::Input::keyName(k);
        }
        return s.empty() ? std::string("(none)") : s;
    };
    if (steer)
        return "Steer  " + keys(CarInput::Action::Left) + "  " + keys(CarInput::Action::Right);
    return "Throttle  " + keys(CarInput::Action::Throttle) + "\nBrake  " +
           keys(CarInput::Action::Brake);
}

void InGameState::bindLayout() {
    mLayoutRects.clear();
    mTouchControls = mKeyHints = nullptr;
    mLayoutApplied = false;
    if (!mGamePanel) return;
    mTouchControls = Utility::FindChild(mGamePanel, "TouchControls");
    mKeyHints = Utility::FindChild(mGamePanel, "KeyHints");
    // Remember the touch layout of the dial and the countdown, to put them back.
    auto remember = [this](eng::SceneObject* o, bool tree) {
        if (!o) return;
        auto add = [this](eng::SceneObject& s) {
            LayoutRect r;
            r.rect = s.getComponent<eng::ui::UiRect>();
            if (!r.rect) return;
            r.anchorMin = r.rect->anchorMin();
            r.anchorMax = r.rect->anchorMax();
            r.position = r.rect->anchoredPosition();
            r.size = r.rect->sizeDelta();
            r.text = s.getComponent<eng::ui::Text>();
            r.fontSize = r.text ? r.text->fontSize() : 0;
            mLayoutRects.push_back(r);
        };
        add(*o);
        if (tree)
            for (eng::Transform* c : o->transform().children()) add(c->sceneObject());
    };
    mDialRectCount = 0;
    if (eng::SceneObject* dial = Utility::FindChild(mGamePanel, "Tachometer")) {
        remember(dial, true);
        mDialRectCount = mLayoutRects.size();
    }
    if (mResumeText) remember(&mResumeText->sceneObject(), false);
    if (mKeyHints) {
        if (auto* t = Utility::FindChild(mKeyHints, "SteerHintText"))
            if (auto* label = t->getComponent<eng::ui::Text>()) label->setText(keyHintText(true));
        if (auto* t = Utility::FindChild(mKeyHints, "PedalHintText"))
            if (auto* label = t->getComponent<eng::ui::Text>()) label->setText(keyHintText(false));
    }
    mHintTime = sKeyHintsShown ? 0.0f : kHintSeconds;
    sKeyHintsShown = true;
}

void InGameState::applyLayout(HudLayout layout) {
    if (mLayoutApplied && layout == mLayout) return;
    mLayoutApplied = true;
    mLayout = layout;
    const bool desktop = layout == HudLayout::Desktop;
    if (mTouchControls) mTouchControls->setActive(!desktop);
    for (size_t i = 0; i < mLayoutRects.size(); ++i) {
        const LayoutRect& r = mLayoutRects[i];
        const bool dial = i < mDialRectCount;
        const bool root = dial ? i == 0 : true;
        if (!desktop) {
            r.rect->setAnchorMin(r.anchorMin);
            r.rect->setAnchorMax(r.anchorMax);
            r.rect->setAnchoredPosition(r.position);
            r.rect->setSizeDelta(r.size);
            if (r.text) r.text->setFontSize(r.fontSize);
            continue;
        }
        if (!dial) {
            // The countdown rises above the car.
            r.rect->setAnchoredPosition({r.position.x, r.position.y + 170.0f});
            continue;
        }
        const float s = kDesktopDialScale;
        if (root) {
            r.rect->setAnchorMin({1.0f, 0.0f});
            r.rect->setAnchorMax({1.0f, 0.0f});
            r.rect->setSizeDelta(r.size * s);
            r.rect->setAnchoredPosition(
                {-(r.size.x * s) * 0.5f - 24.0f, (r.size.y * s) * 0.5f + 24.0f});
        } else {
            r.rect->setAnchoredPosition(r.position * s);
            r.rect->setSizeDelta(r.size * s);
            if (r.text) r.text->setFontSize(static_cast<int>(r.fontSize * s + 0.5f));
        }
    }
    updateKeyHints();
}

void InGameState::updateKeyHints() {
    if (!mKeyHints) return;
    mKeyHints->setActive(mLayout == HudLayout::Desktop && mHintTime > 0.0f);
}

void InGameState::updateLayout() {
    applyLayout(layoutFor(mController, eng::Input::lastDevice()));
    if (mHintTime > 0.0f) {
        // Counted while the car can be driven, so the countdown at the start does not eat it.
        if (mResumeTime <= 0.0f && !panelOpen()) mHintTime -= eng::Time::unscaledDeltaTime();
        updateKeyHints();
    }
}

}  // namespace game
