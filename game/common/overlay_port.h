#pragma once
// The immediate-mode overlay as the game core uses it: the shared label style
// and one label. The UI module installs its own port; until then (and in
// tests) a recording null port answers.
#include <string>

#include "engine/core/math.h"
#include "engine/core/rect.h"

namespace game {

class OverlayPort {
  public:
    /// Shared overlay label style.
    struct LabelStyle {
        bool middleCenter = false;
        int fontSize = 0;
        eng::Color textColor;
    };

    virtual ~OverlayPort() = default;
    /// Screen size in pixels.
    virtual float screenWidth() const;
    virtual float screenHeight() const;
    virtual void setLabelStyle(const LabelStyle& style);
    /// Draws `text` in `rect` (overlay pixels) with the shared style.
    virtual void label(const eng::Rect& rect, const std::string& text);

    static OverlayPort& get();
    /// Installs `port` (not owned); nullptr puts the null port back.
    static void install(OverlayPort* port);

    // What the null port was told, for tests and headless runs.
    LabelStyle style;
    eng::Rect lastRect;
    std::string lastText;
    int labels = 0;
    float width = 1280.0f, height = 720.0f;
};

}  // namespace game
