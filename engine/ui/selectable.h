#pragma once
// Shared behaviour of buttons, sliders and toggles: the interactable flag and
// the colour tint of the target graphic (normal, hover, pressed, disabled).
// A non-interactable control keeps catching pointers (nothing behind it reacts)
// but ignores them and shows the greyed disabled colour.
#include <string>
#include <vector>

#include "engine/ui/pointer_event.h"

namespace eng::ui {

class Graphic;

class Selectable : public PointerHandler {
  public:
    Selectable() = default;
    Selectable(const Selectable& o);

    bool interactable() const { return mInteractable; }
    void setInteractable(bool on);

    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    /// The graphic tinted: the child at `path` ("" is this object's own graphic).
    void setTargetGraphicPath(std::string path) {
        mTargetPath = std::move(path);
        applyTint();
    }
    Graphic* targetGraphic() const;

    /// Off: keyboard and gamepad navigation never focuses this control ("navigation" in JSON).
    bool navigation() const { return mNavigation; }
    void setNavigation(bool on) { mNavigation = on; }
    /// Taken first when navigation starts on a screen ("defaultFocus" in JSON).
    bool defaultFocus() const { return mDefaultFocus; }
    void setDefaultFocus(bool on) { mDefaultFocus = on; }
    /// Shown as focused by navigation: tinted like a hover.
    bool isFocusShown() const { return mFocusShown; }
    void setFocusShown(bool on);

    bool isHovered() const { return !mHoveredBy.empty(); }
    /// Held down by at least one pointer (interactable only).
    bool isPressed() const { return !mPressedBy.empty(); }

    void onPointerEnter(const PointerEventData& e) override;
    void onPointerExit(const PointerEventData& e) override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void read(const Json& j) override;

  protected:
    void applyTint();
    /// The object at a path below this one ("" is this object), or nullptr.
    SceneObject* resolve(const std::string& path) const;
    /// Attached and awake (setters called before that only store values).
    bool live() const { return mLive; }

  private:
    bool mInteractable = true;
    std::string mTargetPath;
    std::vector<int> mHoveredBy, mPressedBy;
    bool mLive = false;
    bool mNavigation = true, mDefaultFocus = false, mFocusShown = false;
};

}  // namespace eng::ui
