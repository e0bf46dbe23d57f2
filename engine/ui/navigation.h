#pragma once
// Keyboard and gamepad way through the UI: one focused control among the
// active, interactable buttons, sliders and toggles of the topmost canvas that
// has any. Controls carrying a PointerHook (held controls such as pedals), with
// navigation turned off, or covered by another control's graphic are skipped,
// so while a race drives there is nothing to focus and the arrows stay the
// car's. Escape is left to the screens.
//
// Keys (read in the UI input phase): Tab / Shift+Tab next / previous in tree
// order; arrows, D-pad and left stick move to the nearest control that way;
// Return, keypad Enter, Space and gamepad A press the focused control; Left /
// Right (Up / Down for vertical ones) step a focused slider by 1/20 of its
// range (1 for whole numbers). With no focus, the first key takes the default
// control (defaultFocus, else the first in tree order); a press key also presses it.
#include <vector>

namespace eng::ui {

class Selectable;

class Navigation {
  public:
    enum class Move { Next, Previous, Left, Right, Up, Down };

    /// Lists the controls navigation can focus now, in tree order.
    static void focusable(std::vector<Selectable*>& out);
    /// The focused control, or nullptr (checked against the live controls).
    static Selectable* focused();
    /// Focuses a control (nullptr clears); the focus look shows.
    static void setFocus(Selectable* s);
    /// Moves the focus (takes the default when none). False if nothing can be focused.
    static bool move(Move m);
    /// Presses the focused control (taking the default when none): clicks a
    /// button, flips a toggle. False if nothing was pressed.
    static bool submit();
    /// A navigation key pressed a control in this frame's input phase (screens
    /// with their own confirm key skip it then).
    static bool submittedThisFrame();
    /// Reads this frame's keys and gamepad (called by the UI system in the input phase).
    static void poll();
    /// Queues the outline of the focused control while the focus shows (after the tree).
    static void drawHighlight();
    /// Whether Left / Right (and the pad's left / right) move the focus; a screen
    /// that browses with them turns this off while it shows (Tab still moves).
    static void setHorizontalMoves(bool on);
    static bool horizontalMoves();
    /// Clears the focus and key-repeat state (scene switch, shutdown, tests).
    static void reset();
};

}  // namespace eng::ui
