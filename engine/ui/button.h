#pragma once
// A clickable control: a click is a press and a release over the same button.
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {

class Button : public Selectable {
public:
    /// Listeners run on each click while interactable.
    UiEvent<> onClick;
    void onPointerClick(const PointerEventData& e) override;
};

}  // namespace eng::ui
