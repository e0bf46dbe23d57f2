#pragma once
// Immediate-mode overlay for Component::onGui. Rectangles use the usual
// overlay convention: pixels, origin at the TOP LEFT of the screen, y down
// (converted to Draw2D's bottom-left frame here). Inside a window's contents
// callback, rectangles are relative to the window's top-left corner.
#include <functional>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/rect.h"
#include "engine/ui/text_anchor.h"

namespace eng {
class Texture;
}

namespace eng::ui {

/// How overlay text looks.
struct GuiStyle {
    int fontSize = 12;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color textColor{0.9f, 0.9f, 0.9f, 1.0f};
    bool bold = false;
};

/// The shared styles.
struct GuiSkin {
    GuiStyle label;
    GuiStyle box{12, TextAnchor::UpperCenter};
    GuiStyle button{12, TextAnchor::MiddleCenter};
    GuiStyle window{12, TextAnchor::UpperCenter};
};

}  // namespace eng::ui

namespace eng {

class Gui {
  public:
    /// Draw colour, multiplied into everything drawn (textures, boxes, text).
    static inline Color color = Color::white();
    /// The shared label style and friends.
    static ui::GuiSkin& skin();

    /// Text in a rectangle with the shared label style.
    static void label(const Rect& r, std::string_view text);
    static void label(const Rect& r, std::string_view text, const ui::GuiStyle& style);
    /// A texture stretched over the rectangle (null draws nothing).
    static void drawTexture(const Rect& r, const Texture* tex);
    /// A dark translucent panel with optional text at its top.
    static void box(const Rect& r, std::string_view text = {});
    /// True on the frame the pointer is released over it after going down over it.
    static bool button(const Rect& r, std::string_view text);
    /// A window the user drags by its title bar. Returns its rectangle after
    /// dragging; store it and pass it back next frame.
    static Rect window(int id, const Rect& r, std::string_view title,
                       const std::function<void(int id)>& contents);

    /// Height of a window's title bar in pixels.
    static constexpr float kTitleBarHeight = 18.0f;

    /// Frame plumbing (the UI system calls these around onGui).
    static void beginFrame();
    static void endFrame();
    /// Forgets window drags and resets colour and skin (shutdown, tests).
    static void reset();
};

}  // namespace eng
