#pragma once
// Plays one clip of a SkinnedModel on the SkinnedMeshRenderer of the same
// object: advances its time every frame (scaled time), loops or holds the last
// key, and writes the sampled pose. Nothing is allocated per frame; a hidden
// (disabled) renderer is not posed.
// JSON: { "type": "AnimationPlayer", "clip": "walk", "speed": 1, "loop": true,
//         "playOnAwake": true, "time": 0 }
#include <string>

#include "engine/core/component.h"

namespace eng {

class SkinnedMeshRenderer;
struct AnimationClip;

class AnimationPlayer : public Component {
  public:
    AnimationPlayer() = default;
    /// Copies the settings and the time, not the binding to a renderer.
    AnimationPlayer(const AnimationPlayer& o)
        : Component(o),
          clipName(o.clipName),
          speed(o.speed),
          loop(o.loop),
          playOnAwake(o.playOnAwake),
          mTime(o.mTime) {}

    std::string clipName;
    float speed = 1.0f;  ///< playback rate
    bool loop = true;
    bool playOnAwake = true;

    /// Starts `clip` from the beginning; false (and stopped) when the model has no such clip.
    bool play(const std::string& clip);
    void stop() { mPlaying = false; }
    bool isPlaying() const { return mPlaying; }
    /// Playback position in seconds (within the clip's length when looping).
    float time() const { return mTime; }
    void setTime(float t);
    /// Length of the current clip (0 without one).
    float length() const;
    /// Advances by `dt` seconds and poses the renderer (update() calls it).
    void advance(float dt);

    void read(const Json& j) override;
    void start() override;
    void update() override;

  private:
    void bind();
    void applyPose();
    SkinnedMeshRenderer* mRenderer = nullptr;
    const AnimationClip* mClip = nullptr;
    const void* mBoundModel = nullptr;
    float mTime = 0.0f;
    bool mPlaying = false;
};

}  // namespace eng
