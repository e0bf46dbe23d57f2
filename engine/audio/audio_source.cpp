/*
 * Keeps the playback state of a sound emitter and turns calls such as play() and pause() into
 * operations on voices of the audio system. A source has one main voice, created when first needed
 * and then reused, and eight slots for one-shots, with -1 meaning no voice. It has to be
 * registered with the audio system to be placed each frame; onDestroy() undoes that and gives the
 * voices back. Its own pause and the listener's pause are tracked apart, so the main sound runs
 * only when neither holds it.
 */
#include "engine/audio/audio_source.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/component_registry.h"
#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace eng {

AudioSource::AudioSource() : mRt(std::make_unique<Runtime>()) {}

// The copy gets its own Runtime, as shared voice handles would let one source stop the other's
// sounds.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      mute(o.mute),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      dopplerLevel(o.dopplerLevel),
      ignoreListenerVolume(o.ignoreListenerVolume),
      ignoreListenerPause(o.ignoreListenerPause),
      mClip(o.mClip),
      mClipPath(o.mClipPath),
      mRt(std::make_unique<Runtime>()) {}

AudioSource::~AudioSource() {
    // Normally onDestroy has run; this covers components that never joined a world.
    if (mRt && mRt->registered) onDestroy();
}

void AudioSource::read(const Json& f) {
    json::read(f, "clip", mClipPath);
    json::read(f, "volume", volume);
    json::read(f, "pitch", pitch);
    json::read(f, "loop", loop);
    json::read(f, "playOnAwake", playOnAwake);
    json::read(f, "mute", mute);
    json::read(f, "spatialBlend", spatialBlend);
    json::read(f, "minDistance", minDistance);
    json::read(f, "maxDistance", maxDistance);
    json::read(f, "dopplerLevel", dopplerLevel);
    json::read(f, "ignoreListenerVolume", ignoreListenerVolume);
    json::read(f, "ignoreListenerPause", ignoreListenerPause);
    // Unusable values fall back to defaults. A volume above 1 is let through, and a pitch of 0 or
    // below is raised later by the limits of the voice.
    if (!std::isfinite(volume) || volume < 0.0f) volume = 1.0f;
    if (!std::isfinite(pitch)) pitch = 1.0f;
    spatialBlend = std::isfinite(spatialBlend) ? clamp01(spatialBlend) : 0.0f;
}

void AudioSource::awake() {
    if (!mClip && !mClipPath.empty()) {
        mClip = Resources::load<AudioClip>(mClipPath);
        if (!mClip) Log::warning("[audio] " + name() + ": no clip '" + mClipPath + "'");
    }
    audio::addSource(this);
    mRt->registered = true;
}

void AudioSource::onEnable() {
    if (playOnAwake && mClip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
    if (!mRt->registered) return;
    stop();
    audio::destroyVoice(mRt->voice);
    mRt->voice = -1;
    for (int& v : mRt->oneShots) {
        audio::destroyVoice(v);
        v = -1;
    }
    // The audio system keeps a raw pointer to the source, so it has to be taken out before the
    // object goes away.
    audio::removeSource(this);
    mRt->registered = false;
}

void AudioSource::setClip(std::shared_ptr<AudioClip> c) {
    if (c == mClip) return;
    if (mRt->voice >= 0) {
        // Keeps the voice for the next play() but drops its hold on the old clip. One-shots play
        // on.
        audio::stopVoice(mRt->voice);
        audio::setVoiceClip(mRt->voice, nullptr);
    }
    mRt->playRequested = false;
    mRt->pausedBySelf = false;
    mClip = std::move(c);
    mClipPath.clear();
}

void AudioSource::play() {
    if (!mClip) return;
    if (!mRt->registered) {
        audio::addSource(this);
        mRt->registered = true;
    }
    if (mRt->voice < 0) mRt->voice = audio::createVoice();
    // The order matters: the clip is attached, gain and position are set, and only then does the
    // voice start, so its first samples are not heard with old settings.
    audio::setVoiceClip(mRt->voice, mClip);
    audio::refreshSource(*this);
    audio::playVoice(mRt->voice);
    mRt->playRequested = true;
    mRt->pausedBySelf = false;
    mRt->heldByListener = AudioListener::pause() && !ignoreListenerPause;
    // Started and held at once, so that setPause(false) finds a paused voice to resume.
    if (mRt->heldByListener) audio::pauseVoice(mRt->voice);
}

void AudioSource::stop() {
    mRt->playRequested = false;
    mRt->pausedBySelf = false;
    if (mRt->voice >= 0) audio::stopVoice(mRt->voice);
    for (int& v : mRt->oneShots) {
        audio::destroyVoice(v);
        v = -1;
    }
}

void AudioSource::pause() {
    if (!mRt->playRequested || mRt->pausedBySelf) return;
    mRt->pausedBySelf = true;
    audio::pauseVoice(mRt->voice);
}

void AudioSource::unPause() {
    if (!mRt->pausedBySelf) return;
    mRt->pausedBySelf = false;
    // While the listener holds the source only the flag is cleared, and setPause(false) resumes
    // the voice later.
    if (!mRt->heldByListener) audio::resumeVoice(mRt->voice);
}

bool AudioSource::isPlaying() const {
    return mRt->voice >= 0 && audio::voiceStatus(mRt->voice) == audio::VoiceStatus::Playing;
}

float AudioSource::time() const {
    return mRt->voice >= 0 ? static_cast<float>(audio::voiceTime(mRt->voice)) : 0.0f;
}

void AudioSource::setTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    if (mRt->voice < 0) {
        if (!mClip) return;
        mRt->voice = audio::createVoice();
        audio::setVoiceClip(mRt->voice, mClip);
    }
    audio::setVoiceTime(mRt->voice, seconds);
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c) return;
    if (!mRt->registered) {
        audio::addSource(this);
        mRt->registered = true;
    }
    int slot = -1;
    for (int i = 0; i < 8 && slot < 0; ++i)
        if (mRt->oneShots[i] < 0) slot = i;
    if (slot < 0) {
        // All slots busy: the oldest-started sound gives way.
        slot = 0;
        // With all eight in use, slot 0 is given up, 1 to 7 move down together with their scales,
        // and the new sound takes 7.
        audio::destroyVoice(mRt->oneShots[0]);
        for (int i = 0; i < 7; ++i) {
            mRt->oneShots[i] = mRt->oneShots[i + 1];
            mRt->oneShotScale[i] = mRt->oneShotScale[i + 1];
        }
        slot = 7;
    }
    int v = audio::createVoice();
    mRt->oneShots[slot] = v;
    mRt->oneShotScale[slot] = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
    audio::setVoiceClip(v, c);
    // Has to follow the filling of the slot, since placing finds the voice through the slots.
    audio::refreshSource(*this);
    audio::playVoice(v);
    if (AudioListener::pause() && !ignoreListenerPause) audio::pauseVoice(v);
}

void registerAudioComponents() {
    if (!ComponentRegistry::has("AudioSource")) ComponentRegistry::add<AudioSource>("AudioSource");
    if (!ComponentRegistry::has("AudioListener"))
        ComponentRegistry::add<AudioListener>("AudioListener");
}

}  // namespace eng
