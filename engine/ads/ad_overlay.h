#pragma once
// Drawing of the advertising service with the immediate-mode overlay: the
// full-screen video (title, picture, countdown, Skip) and the banner strip.
// Called after every other overlay of the frame so the video covers them.
#include "engine/core/rect.h"

namespace eng::ads {

class AdService;

/// Where things are drawn this frame, in overlay pixels (top-left origin, y down).
struct OverlayLayout {
    Rect banner;  ///< the banner strip at the service's banner position
    Rect frame;   ///< the video picture
    Rect skip;    ///< the Skip button
};

/// Layout for a screen of `screen` pixels.
OverlayLayout overlayLayout(const AdService& s, float screenW, float screenH);

/// Draws the banner (when showing) and the video (when showing). Returns true
/// when the player clicked Skip this frame.
bool drawOverlay(const AdService& s);

}  // namespace eng::ads
