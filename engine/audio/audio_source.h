#pragma once
// A sound emitter on a scene object. It follows its object every frame; with a
// spatial blend above 0 it is placed in the world relative to the listener.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class AudioClip;

class AudioSource : public Component {
  public:
    AudioSource();
    /// Copies the settings and the clip, not the playback.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    void read(const Json& fields) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    const std::shared_ptr<AudioClip>& clip() const { return mClip; }
    /// Sets the clip; a playing source stops first.
    void setClip(std::shared_ptr<AudioClip> c);

    /// Plays the clip from the start (from the listener's resume while it is paused).
    void play();
    /// Stops, rewinds, and stops the one-shots too.
    void stop();
    /// Holds the position; play() or unPause() goes on.
    void pause();
    void unPause();
    /// Playing now (false while paused, by itself or by the listener).
    bool isPlaying() const;
    /// Playback position in seconds.
    float time() const;
    void setTime(float seconds);
    /// Plays a clip once on top, with this source's settings scaled by `volumeScale`.
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.0f);

    // Settings.
    float volume = 1.0f;  ///< 0..1
    float pitch = 1.0f;   ///< playback speed factor, > 0
    bool loop = false;
    bool playOnAwake = true;  ///< plays when enabled with a clip
    bool mute = false;
    float spatialBlend = 0.0f;   ///< 0: flat, 1: fully placed in 3D
    float minDistance = 1.0f;    ///< full volume inside
    float maxDistance = 500.0f;  ///< attenuation stops here
    float dopplerLevel = 1.0f;
    bool ignoreListenerVolume = false;
    bool ignoreListenerPause = false;

    // Engine-internal playback state.
    struct Runtime;
    Runtime* runtime() const { return mRt.get(); }

  private:
    std::shared_ptr<AudioClip> mClip;
    std::string mClipPath;
    std::unique_ptr<Runtime> mRt;
};

/// Registers "AudioSource" and "AudioListener" with the component registry.
void registerAudioComponents();

}  // namespace eng
