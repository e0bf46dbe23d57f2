#pragma once
// Engine-internal: the voice mixer behind AudioSource, and hooks for tests.
// A voice plays one clip; the system computes its gain, pitch and place from
// the source and the listener every frame, so both backends see the same values.
#include <memory>

#include "engine/audio/audio_loopback.h"
#include "engine/audio/audio_source.h"
#include "engine/core/math.h"

namespace eng {
class AudioClip;
class AudioSource;
}  // namespace eng

namespace eng::audio {

enum class VoiceStatus { Stopped, Playing, Paused };

/// What a voice is told every frame.
struct VoiceParams {
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    Vec3 relPos{0.0f};  ///< listener space; zero for flat sound
};

int createVoice();
void destroyVoice(int v);
void setVoiceClip(int v, const std::shared_ptr<AudioClip>& clip);
void playVoice(int v);  ///< from the start
void pauseVoice(int v);
void resumeVoice(int v);
void stopVoice(int v);
void setVoiceParams(int v, const VoiceParams& p);
VoiceStatus voiceStatus(int v);
double voiceTime(int v);
void setVoiceTime(int v, double seconds);
const VoiceParams& voiceParams(int v);

/// Sources that exist (awake and not destroyed).
void addSource(AudioSource* s);
void removeSource(AudioSource* s);
/// Recomputes one source's voices now (after a change of settings).
void refreshSource(AudioSource& s);

/// Forgets the backend buffer of a clip that goes away.
void clipDestroyed(const AudioClip* c);

/// The voice of a source's main clip (-1 if none), for tests.
int sourceVoice(const AudioSource& s);

}  // namespace eng::audio

// Playback state of a source, owned by the source.
struct eng::AudioSource::Runtime {
    int voice = -1;
    int oneShots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float oneShotScale[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool playRequested = false;  // playing or held by the listener's pause
    bool pausedBySelf = false;
    bool heldByListener = false;
    bool registered = false;
    bool hasLastPos = false;
    Vec3 lastPos{0.0f};
    Vec3 velocity{0.0f};
};
