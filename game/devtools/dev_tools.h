#pragma once
// The developer tools a --dev run gets on top of the statistics overlay and the
// keypad keys: F3 toggles physics debug drawing (DebugDraw), F4 a frame-time
// graph (FrameGraph). Both are off until toggled and cost nothing while off;
// without Install() the keys do nothing at all.
#include "engine/core/engine.h"

namespace game {

class DevTools : public eng::EngineSystem {
  public:
    /// Adds the tools to the frame loop (idempotent).
    static void Install();
    static void Shutdown();
    static bool IsInstalled();

    static void SetDebugDraw(bool on);
    static bool DebugDrawOn();
    static void SetFrameGraph(bool on);
    static bool FrameGraphOn();

    void pollInput() override;
    void render() override;
    void endGui() override;

    /// After the input system, before the renderer and the UI.
    static constexpr int kOrder = 90;
};

}  // namespace game
