#pragma once
// What a pointer (the mouse or one finger) did over a UI element, and the base
// of the components that react to it. The event system sends each event to
// the nearest object, from the hit graphic upward, that holds a handler.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng::ui {

/// Pointer id of the mouse; touches use their finger id (0 and up).
constexpr int kMousePointerId = -1;

enum class PointerEventType : int {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag
};

struct PointerEventData {
    int pointerId = kMousePointerId;
    Vec2 position{0.0f};                  ///< pixels, origin bottom left
    Vec2 delta{0.0f};                     ///< movement since the previous frame
    Vec2 pressPosition{0.0f};             ///< where the pointer went down
    SceneObject* pointerPress = nullptr;  ///< object that took the press
};

class PointerHandler : public Component {
  public:
    PointerHandler() = default;
    PointerHandler(const PointerHandler& o) : Component(o) {}
    virtual void onPointerEnter(const PointerEventData&) {}
    virtual void onPointerExit(const PointerEventData&) {}
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
    /// Up over the same object that took the press.
    virtual void onPointerClick(const PointerEventData&) {}
    /// Every frame the held pointer moved.
    virtual void onDrag(const PointerEventData&) {}

    void onDisable() override;
    void onDestroy() override;
};

}  // namespace eng::ui
