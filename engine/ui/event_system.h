#pragma once
// Routes pointers to the UI tree once per frame (input phase): the mouse is one
// pointer, every touch another, so two fingers can hold two buttons at once.
// Each pointer goes to the topmost raycast-target graphic under it (the last
// drawn), then to the nearest object from there upward holding a handler.
// Press, release, click and drag go to the object that took the press.
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/pointer_event.h"

namespace eng::ui {

class Graphic;

/// One pointer's state this frame.
struct PointerInput {
    int id = kMousePointerId;
    Vec2 position{0.0f};  ///< pixels, origin bottom left
    bool down = false;    ///< button held / finger on the screen
    /// Went down / up during this frame. A press and release that both arrive
    /// between two frames leave `down` false but still make a whole click.
    bool pressed = false;
    bool released = false;
};

class EventSystem {
  public:
    /// Supplies this frame's pointers (the input module's mouse and touches by default).
    using Feed = std::function<void(std::vector<PointerInput>&)>;
    static void setFeed(Feed f);
    /// Reads the feed and routes (called in the input phase).
    static void poll();
    /// Routes one frame of pointers directly (tests). A pointer missing from the
    /// list is released where it was last seen.
    static void process(const std::vector<PointerInput>& pointers);
    /// Forgets every pointer without sending events (scene switch, shutdown).
    static void reset();

    /// Topmost raycast-target graphic at a screen point (nullptr if none).
    static Graphic* raycast(Vec2 screenPoint);
    /// The object that gets events for a hit graphic (nullptr if none up the chain).
    static SceneObject* handlerFor(SceneObject* hit);
    /// Object the pointer is currently held on (nullptr if none or not down).
    static SceneObject* pressedObject(int pointerId);
    /// A pointer over some raycast target this frame (UI under the pointer).
    static bool isPointerOverUi(int pointerId = kMousePointerId);

    /// The overlay's pointer this frame: the one holding it, else any pointer down, else the mouse.
    /// Positions are in overlay coordinates (top-left origin, y down).
    struct OverlayPointer {
        Vec2 position{0.0f};
        bool down = false, pressed = false, released = false;
        Vec2 pressPosition{0.0f};
    };
    static const OverlayPointer& overlayPointer();

    /// Drops references to `obj` (its handlers are disabled or going).
    static void forget(SceneObject* obj);
};

}  // namespace eng::ui
