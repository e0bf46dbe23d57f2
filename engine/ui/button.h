#pragma once
// A clickable control: a click is a press and a release over the same button.
#include <functional>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {

class Button : public Selectable {
  public:
    /// Listeners run on each click while interactable.
    UiEvent<> onClick;
    /// Runs before the listeners of every button clicked by a pointer or a key
    /// (the game plays its click sound here); empty by default.
    static inline std::function<void(Button&)> clickHook;
    void onPointerClick(const PointerEventData& e) override;
};

}  // namespace eng::ui
