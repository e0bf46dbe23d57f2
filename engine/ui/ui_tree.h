#pragma once
// Walks the active canvases in drawing order and lists every enabled graphic
// with its screen placement. The renderer and the event system share it.
#include <vector>

#include "engine/ui/graphic.h"

namespace eng::ui {

struct UiItem {
    Graphic* graphic;
    UiPlacement placement;
};

/// Fills `out` (cleared first) with the graphics of every active root canvas, in drawing order.
void collectUi(std::vector<UiItem>& out);
/// Queues the quads of the whole UI tree.
void drawUi();

}  // namespace eng::ui
