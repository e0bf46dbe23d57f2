#pragma once
// An on/off switch: a click flips it; the check graphic shows while it is on.
#include <string>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {

class Toggle : public Selectable {
  public:
    bool isOn() const { return mIsOn; }
    /// Listeners run when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    /// The check mark: the child at this path, enabled exactly while on.
    void setGraphicPath(std::string p) {
        mGraphicPath = std::move(p);
        updateVisuals();
    }

    UiEvent<bool> onValueChanged;

    void onPointerClick(const PointerEventData& e) override;
    void awake() override;
    void read(const Json& j) override;

  private:
    void updateVisuals();
    bool mIsOn = true;
    std::string mGraphicPath;
};

}  // namespace eng::ui
