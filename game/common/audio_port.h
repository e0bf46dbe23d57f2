#pragma once
// What the game core asks of the sound system: the listener's volume and
// pause, and the music source on the root object. The audio module installs
// its own port; until then (and in tests) a recording null port answers.
#include <string>

namespace game {

class AudioPort {
  public:
    virtual ~AudioPort() = default;
    /// Listener pause silences every source except those that ignore it (the music).
    virtual void setListenerPause(bool paused);
    virtual void setListenerVolume(float volume);
    /// The music source ignores the listener's volume and pause when set.
    virtual void setMusicIgnoreListener(bool ignore);
    virtual void setMusicVolume(float volume);
    /// Name of the clip on the music source ("music1"), "" when none.
    virtual std::string musicClipName() const;
    /// Loads the clip at `path`, puts it on the music source and plays it. False when missing.
    virtual bool playMusic(const std::string& path);
    /// Plays the clip at `path` once as an interface sound (follows the sound volume).
    virtual void playUiSound(const std::string& path);

    /// The installed port (the null port when none is installed).
    static AudioPort& get();
    /// Installs `port` (not owned); nullptr puts the null port back.
    static void install(AudioPort* port);

    // What the null port was told, for tests and headless runs.
    bool listenerPaused = false;
    float listenerVolume = 1.0f;
    bool musicIgnoresListener = false;
    float musicVolume = 1.0f;
    std::string musicClip;
    int musicPlays = 0;
    std::string lastUiSound;
};

}  // namespace game
