#pragma once
// A draggable overlay window for the engine demo scene (--scene Demo): shows the
// frame rate and what the demo's slider and toggle are set to. It also wires
// the demo panel: the slider sets the listener volume, the toggle the shadows,
// the quit button ends the program.
#include "engine/core/component.h"
#include "engine/core/rect.h"

namespace app {

class DemoOverlay : public eng::Component {
  public:
    void start() override;
    void onGui() override;
    void update() override;
    void read(const eng::Json& j) override;

  private:
    eng::Rect mRect{24, 24, 260, 120};
    float mFps = 0.0f;
};

/// Registers the demo's components ("DemoOverlay").
void registerDemoComponents();

}  // namespace app
