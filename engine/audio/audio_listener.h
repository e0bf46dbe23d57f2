#pragma once
// The ears of the scene, usually on the main camera. The volume and pause are
// global: the volume scales every source but those ignoring it, the pause holds
// every source but those ignoring it and resumes them when lifted.
#include "engine/core/component.h"

namespace eng {

class AudioListener : public Component {
  public:
    void onEnable() override;
    void onDisable() override;

    /// Overall volume 0..1 (clamped).
    static void setVolume(float v);
    static float volume();
    static void setPause(bool paused);
    static bool pause();
    /// The listener sources are heard from: the last enabled one (nullptr if none).
    static AudioListener* active();
};

}  // namespace eng
