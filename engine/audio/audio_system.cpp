// Voices on OpenAL or on the null backend, the listener state, and the system
// that places every source once per frame.
#include "engine/audio/audio_system.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/wav_stream.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace eng::audio {
namespace {

constexpr float kSpeedOfSound = 343.3f;
// Faster than this between two frames is a teleport (origin shift), not motion.
constexpr float kTeleportSpeed = 300.0f;
// Bounds shared by applyAlParams() and advanceNull(), so a clip lasts equally long on both
// backends; a pitch of 0 or below runs at 0.01.
constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 8.0f;

// A streamed clip plays through a short queue of buffers refilled from its
// file every frame: a second of sound ahead, whatever the clip's length.
constexpr int kStreamBuffers = 4;
// At 44100 Hz a buffer holds 11025 frames, so a full queue covers 44100 frames and a game frame
// may take about a second at normal pitch before the sound runs dry.
constexpr float kStreamBufferSeconds = 0.25f;

// Playback state of one streamed voice. OpenAL plays the queued buffers in order and `frames`
// mirrors that queue as a ring starting at `head`, so both must change together. `readPos` runs
// ahead of `playedAt` by the frames that are queued, wrapping round in a looping clip.
struct Stream {
    WavStream file;
    ALuint buffers[kStreamBuffers] = {};
    int frames[kStreamBuffers] = {};  // frames in each queued buffer, oldest at `head`
    int head = 0;
    int queued = 0;
    uint64_t readPos = 0;   // next clip frame to read
    uint64_t playedAt = 0;  // clip frame at the start of the oldest queued buffer
    bool ended = false;     // a clip that does not loop has been read to its end
    std::vector<short> scratch;
};

// One slot of State::voices, addressed by its index. `src` is 0 on the null backend or when OpenAL
// had no source to give, and the functions below then keep only the bookkeeping. The shared
// pointer keeps the clip alive while the voice uses it.
struct Voice {
    bool used = false;
    std::shared_ptr<AudioClip> clip;
    VoiceStatus status = VoiceStatus::Stopped;
    double time = 0.0;
    VoiceParams p;
    ALuint src = 0;
    std::unique_ptr<Stream> stream;
};

struct ClipBuffer {
    ALuint buffer = 0;
    unsigned version = 0;
};

struct State {
    bool installed = false;
    bool nullBackend = true;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    std::vector<Voice> voices;
    std::vector<int> freeVoices;
    // Keyed by address without owning the clip, so clipDestroyed() must erase the entry before
    // another clip can be allocated at that address.
    std::unordered_map<const AudioClip*, ClipBuffer> buffers;
    std::vector<ALuint> orphanBuffers;  // replaced while still attached
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    float listenerVolume = 1.0f;
    bool listenerPaused = false;
    Vec3 listenerPos{0.0f};
    Quat listenerRot = Quat(1, 0, 0, 0);
    Quat listenerInverse = glm::inverse(Quat(1, 0, 0, 0));  // of listenerRot, for every source
    Vec3 listenerVel{0.0f};
    Vec3 listenerLastPos{0.0f};
    bool listenerHasLast = false;
    bool warnedSources = false;
    std::function<bool(const std::string&)> clipFilter;
};

State& st() {
    static State s;
    return s;
}

bool al() { return !st().nullBackend && st().context; }

// Returns null for -1, an index out of range or a freed slot, which lets callers pass an empty
// slot's handle without checking. The pointer holds only until createVoice() grows the vector.
Voice* voice(int v) {
    auto& s = st();
    if (v < 0 || v >= static_cast<int>(s.voices.size()) || !s.voices[static_cast<size_t>(v)].used)
        return nullptr;
    return &s.voices[static_cast<size_t>(v)];
}

ALuint bufferFor(const std::shared_ptr<AudioClip>& clip) {
    auto& s = st();
    auto& cb = s.buffers[clip.get()];
    // The buffer is tested as well as the version because a new entry has version 0, the same as a
    // clip never written to by setData().
    if (cb.buffer && cb.version == clip->version()) return cb.buffer;
    // Other voices may still have the old buffer attached, and OpenAL then refuses to delete or
    // refill it, so it waits for deleteOrphans().
    if (cb.buffer) s.orphanBuffers.push_back(cb.buffer);
    alGetError();
    alGenBuffers(1, &cb.buffer);
    if (alGetError() != AL_NO_ERROR) {
        cb.buffer = 0;
        return 0;
    }
    ALenum fmt = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const auto& pcm = clip->pcm();
    alBufferData(cb.buffer, fmt, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(short)),
                 clip->frequency());
    cb.version = clip->version();
    return cb.buffer;
}

void deleteOrphans() {
    auto& s = st();
    // A delete fails while a source still uses the buffer; such a buffer stays in the list and is
    // tried again on the next frame.
    std::erase_if(s.orphanBuffers, [](ALuint b) {
        alGetError();
        alDeleteBuffers(1, &b);
        return alGetError() == AL_NO_ERROR;
    });
}

bool filteredOut(const Voice& vc) {
    const auto& keep = st().clipFilter;
    return keep && vc.clip && !keep(vc.clip->name);
}

void applyAlParams(const Voice& vc) {
    alSourcef(vc.src, AL_GAIN, filteredOut(vc) ? 0.0f : std::max(0.0f, vc.p.gain));
    alSourcef(vc.src, AL_PITCH, std::clamp(vc.p.pitch, kMinPitch, kMaxPitch));
    // A stream loops by reading on from the start of its file.
    alSourcei(vc.src, AL_LOOPING, vc.p.loop && !vc.stream ? AL_TRUE : AL_FALSE);
    // OpenAL is right-handed with the listener looking down -z; we look down +z.
    alSource3f(vc.src, AL_POSITION, vc.p.relPos.x, vc.p.relPos.y, -vc.p.relPos.z);
}

float clipLength(const Voice& vc) { return vc.clip ? vc.clip->length() : 0.0f; }

// Fills one buffer with the next piece of the clip (wrapping round when it
// loops, so the seam falls inside a buffer and is never heard); false at the end.
bool fillStreamBuffer(Voice& vc, ALuint buffer, int& framesOut) {
    Stream& sm = *vc.stream;
    const AudioClip& clip = *vc.clip;
    const uint64_t total = static_cast<uint64_t>(clip.samples());
    const int ch = clip.channels();
    const size_t want =
        static_cast<size_t>(std::max(1.0f, kStreamBufferSeconds * clip.frequency()));
    sm.scratch.resize(want * static_cast<size_t>(ch));
    size_t have = 0;
    // Turns until the buffer is full or the clip ends. With 11025 frames wanted and 1000 left in a
    // looping clip, the first turn reads 1000, the next goes back to frame 0 and reads the other
    // 10025.
    while (have < want && !sm.ended && total > 0) {
        if (sm.readPos >= total) {
            if (!vc.p.loop) {
                sm.ended = true;
                break;
            }
            sm.readPos = 0;
        }
        const size_t got = sm.file.read(
            sm.readPos, sm.scratch.data() + have * static_cast<size_t>(ch), want - have);
        if (got == 0) {
            // The file is shorter than its header said: treat what is there as the end.
            if (!vc.p.loop || sm.readPos == 0) {
                // Nothing read at frame 0 means there is nothing to loop over; going round again
                // would not finish.
                sm.ended = true;
                break;
            }
            sm.readPos = total;
            continue;
        }
        have += got;
        sm.readPos += got;
    }
    if (have == 0) return false;
    alBufferData(buffer, ch == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sm.scratch.data(),
                 static_cast<ALsizei>(have * static_cast<size_t>(ch) * sizeof(short)),
                 clip.frequency());
    framesOut = static_cast<int>(have);
    return true;
}

// Takes back the buffers the source has finished and queues the next pieces.
void pumpStream(Voice& vc) {
    Stream& sm = *vc.stream;
    ALint processed = 0;
    alGetSourcei(vc.src, AL_BUFFERS_PROCESSED, &processed);
    const uint64_t total = std::max<uint64_t>(1, static_cast<uint64_t>(vc.clip->samples()));
    for (; processed > 0 && sm.queued > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(vc.src, 1, &b);
        // Moves the position past the finished buffer before `head` leaves it. In a looping clip
        // of 100000 frames, 95000 plus 11025 wraps to 6025.
        sm.playedAt = (sm.playedAt + static_cast<uint64_t>(sm.frames[sm.head])) % total;
        sm.head = (sm.head + 1) % kStreamBuffers;
        --sm.queued;
        int n = 0;
        // Once the clip has ended nothing is queued in its place, so the queue shrinks until the
        // source stops by itself.
        if (fillStreamBuffer(vc, b, n)) {
            alSourceQueueBuffers(vc.src, 1, &b);
            // The entry just behind the queue: from a full ring with head 0, taking one off gives
            // head 1 and 3 queued, and (1 + 3) % 4 is entry 0 again.
            sm.frames[(sm.head + sm.queued) % kStreamBuffers] = n;
            ++sm.queued;
        }
    }
}

// Empties the queue and queues the clip from frame `at`.
void restartStream(Voice& vc, uint64_t at) {
    Stream& sm = *vc.stream;
    // The source has to stop first, as OpenAL does not let the buffers of a playing or paused
    // source be replaced; setting buffer 0 then empties the whole queue. Starting the source again
    // is left to the caller.
    alSourceStop(vc.src);
    alSourcei(vc.src, AL_BUFFER, 0);
    sm.head = 0;
    sm.queued = 0;
    sm.ended = false;
    sm.readPos = at;
    sm.playedAt = at;
    for (ALuint b : sm.buffers) {
        int n = 0;
        // A short clip needs fewer buffers: 13230 frames at 44100 Hz that do not loop fill one
        // with 11025 and a second with 2205, and the third attempt ends the loop.
        if (!fillStreamBuffer(vc, b, n)) break;
        alSourceQueueBuffers(vc.src, 1, &b);
        sm.frames[sm.queued++] = n;
    }
}

void releaseStream(Voice& vc) {
    if (!vc.stream) return;
    if (vc.src && al()) {
        alSourceStop(vc.src);
        alSourcei(vc.src, AL_BUFFER, 0);
        alDeleteBuffers(kStreamBuffers, vc.stream->buffers);
    }
    vc.stream.reset();
}

// Sets up the buffers and the file of a streamed clip; false (silent voice) if it cannot.
bool openStream(Voice& vc) {
    // Built apart and handed to the voice only once everything has worked, so a non-null `stream`
    // means an open file and valid buffers.
    auto sm = std::make_unique<Stream>();
    const AudioClip& c = *vc.clip;
    WavLayout l{c.streamFormat(), c.streamBits(),       c.channels(),
                c.frequency(),    c.streamDataOffset(), static_cast<uint64_t>(c.samples())};
    if (!sm->file.open(c.streamFile(), l)) {
        Log::warning("[audio] cannot open '" + c.streamFile().string() + "' to stream it");
        return false;
    }
    alGetError();
    alGenBuffers(kStreamBuffers, sm->buffers);
    if (alGetError() != AL_NO_ERROR) return false;
    vc.stream = std::move(sm);
    return true;
}

// The null backend's clock: time runs at the voice's pitch; the end stops or wraps.
void advanceNull(double dt) {
    for (auto& vc : st().voices) {
        if (!vc.used || vc.status != VoiceStatus::Playing) continue;
        double len = clipLength(vc);
        vc.time += dt * std::clamp(vc.p.pitch, kMinPitch, kMaxPitch);
        if (len <= 0.0) {
            vc.status = VoiceStatus::Stopped;
            vc.time = 0.0;
        } else if (vc.time >= len) {
            if (vc.p.loop) {
                // Keeps the overshoot: in a 2 second clip, 1.9 plus a step of 0.3 goes on at 0.2.
                vc.time = std::fmod(vc.time, len);
            } else {
                vc.status = VoiceStatus::Stopped;
                vc.time = 0.0;
            }
        }
    }
}

// Listener-space position, gain and Doppler pitch of a source.
void place(const State& s, AudioSource& src, float scale, VoiceParams& p) {
    auto* rt = src.runtime();
    float listenerGain = src.ignoreListenerVolume ? 1.0f : s.listenerVolume;
    float gain = src.mute ? 0.0f : std::max(0.0f, src.volume) * scale * listenerGain;
    float pitch = src.pitch;
    Vec3 rel(0.0f);
    float blend = clamp01(src.spatialBlend);
    if (blend > 0.0f) {
        Vec3 d = src.transform().position() - s.listenerPos;
        float dist = glm::length(d);
        float minD = std::max(1e-3f, src.minDistance);
        float maxD = std::max(minD, src.maxDistance);
        // Inverse distance, held at both ends: with limits 1 and 500, a source 4 away gets 0.25
        // and one 1000 away gets 0.002, the same as at 500. The next line mixes this with the flat
        // sound; a blend of 0.5 turns 0.25 into 0.625.
        float att = dist <= minD ? 1.0f : minD / std::min(dist, maxD);
        gain *= (1.0f - blend) + blend * att;
        // At the listener's own position there is no direction to normalize, so the source stays
        // centred with its pitch unchanged.
        if (dist > 1e-4f) {
            Vec3 local = s.listenerInverse * (d / dist);
            rel = local * blend;
            // Doppler along the line between them, as OpenAL defines it.
            float df = std::max(0.0f, src.dopplerLevel) * blend;
            if (df > 0.0f) {
                Vec3 sl = -d / dist;  // source to listener
                // Keeps the divisor below positive at speeds near that of sound: with a Doppler
                // level of 1 the cap is about 339.9, which leaves at least 3.4.
                float limit = kSpeedOfSound / df * 0.99f;
                float vls = std::min(glm::dot(sl, s.listenerVel), limit);
                float vss = std::min(glm::dot(sl, rt->velocity), limit);
                // A source approaching a still listener at 34.33 gives 343.3 / 308.97, a pitch
                // about 1.11 times higher; moving away makes the speed negative and lowers the
                // pitch.
                pitch *= (kSpeedOfSound - df * vls) / (kSpeedOfSound - df * vss);
            }
        }
    }
    p.gain = gain;
    p.pitch = pitch;
    p.loop = false;
    p.relPos = rel;
}

// Any one-shot slot in use (a free slot holds -1, all bits set).
bool anyOneShot(const AudioSource::Runtime& rt) {
    int all = -1;
    for (int v : rt.oneShots) all &= v;
    return all != -1;
}

// `oneShots`: whether any one-shot slot is in use, when the caller knows.
void placeSource(const State& s, AudioSource& src, bool oneShots) {
    auto* rt = src.runtime();
    if (!rt || (rt->voice < 0 && !oneShots)) return;
    VoiceParams p;
    if (rt->voice >= 0) {
        place(s, src, 1.0f, p);
        p.loop = src.loop;
        setVoiceParams(rt->voice, p);
    }
    for (int i = 0; i < 8; ++i) {
        if (rt->oneShots[i] < 0) continue;
        place(s, src, rt->oneShotScale[i], p);
        setVoiceParams(rt->oneShots[i], p);
    }
}

// Velocity from two successive positions; zero on first sight, with no elapsed time, or after a
// jump. Moving 10 units in 0.016 s would be 625 per second, above the limit, and counts as 0. The
// new position is stored in each case, so the following frame measures from there.
Vec3 trackVelocity(const Vec3& pos, Vec3& last, bool& hasLast, float dt) {
    Vec3 v(0.0f);
    if (hasLast && dt > 0.0f) {
        v = (pos - last) / dt;
        if (glm::length(v) > kTeleportSpeed) v = Vec3(0.0f);
    }
    last = pos;
    hasLast = true;
    return v;
}

// The per-frame pass. The listener comes first because placing sources depends on it, then voices
// are advanced or refilled so that finished ones are noticed, and only then are the sources
// placed.
class AudioSystem : public EngineSystem {
  public:
    void afterUpdate() override {
        auto& s = st();
        float dt = Time::unscaledDeltaTime();
        if (AudioListener* l = AudioListener::active()) {
            Transform& t = l->transform();
            s.listenerPos = t.position();
            s.listenerRot = t.rotation();
            s.listenerInverse = glm::inverse(s.listenerRot);
            s.listenerVel = trackVelocity(s.listenerPos, s.listenerLastPos, s.listenerHasLast, dt);
        } else {
            s.listenerPos = Vec3(0.0f);
            s.listenerRot = identityQuat();
            s.listenerInverse = glm::inverse(s.listenerRot);
            s.listenerVel = Vec3(0.0f);
            s.listenerHasLast = false;
        }
        if (!al()) advanceNull(dt);
        // Streams are topped up once a frame (checking the status refills them).
        if (al())
            for (size_t v = 0; v < s.voices.size(); ++v)
                if (s.voices[v].used && s.voices[v].stream) voiceStatus(static_cast<int>(v));
        for (AudioSource* src : s.sources) {
            auto* rt = src->runtime();
            Vec3 pos = src->transform().position();
            rt->velocity = trackVelocity(pos, rt->lastPos, rt->hasLastPos, dt);
            // Finished one-shots give their voice back; a finished clip ends the play.
            bool oneShots = anyOneShot(*rt);
            if (oneShots) {
                for (int i = 0; i < 8; ++i)
                    if (rt->oneShots[i] >= 0 &&
                        voiceStatus(rt->oneShots[i]) == VoiceStatus::Stopped) {
                        destroyVoice(rt->oneShots[i]);
                        rt->oneShots[i] = -1;
                    }
                oneShots = anyOneShot(*rt);
            }
            // A clip that ran out drops its request, so lifting a pause later does not touch it; a
            // paused voice reports Paused and keeps its request.
            if (rt->playRequested && rt->voice >= 0 &&
                voiceStatus(rt->voice) == VoiceStatus::Stopped)
                rt->playRequested = false;
            placeSource(s, *src, oneShots);
        }
        if (al()) deleteOrphans();
    }
};

AudioSystem& sys() {
    static AudioSystem s;
    return s;
}

// On failure no context is kept and the device stays open for the caller to close.
bool openContext(ALCdevice* dev) {
    auto& s = st();
    s.context = alcCreateContext(dev, nullptr);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        if (s.context) alcDestroyContext(s.context);
        s.context = nullptr;
        return false;
    }
    s.device = dev;
    s.nullBackend = false;
    // We place sources ourselves (relative to the listener, our own rolloff and Doppler).
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerf(AL_GAIN, 1.0f);
    return true;
}

void installCommon() {
    auto& s = st();
    registerAudioClipLoaders();
    registerAudioComponents();
    s.installed = true;
    s.listenerVolume = 1.0f;
    s.listenerPaused = false;
    s.listenerHasLast = false;
    // Room for every voice of a full race (engines, sirens, one-shots): a car
    // entering play takes its voices without growing the lists.
    s.voices.reserve(256);
    s.freeVoices.reserve(256);
    Engine::removeSystem(&sys());
    Engine::addSystem(&sys(), 50);
}

}  // namespace

// ---------------------------------------------------------------- voices

int createVoice() {
    auto& s = st();
    int v;
    if (!s.freeVoices.empty()) {
        v = s.freeVoices.back();
        s.freeVoices.pop_back();
    } else {
        v = static_cast<int>(s.voices.size());
        s.voices.emplace_back();
    }
    Voice& vc = s.voices[static_cast<size_t>(v)];
    // Clears what the slot's previous user left, parameters included. Growing the vector above may
    // move the voices, so a Voice pointer must not be held across a call to this function.
    vc = Voice{};
    vc.used = true;
    if (al()) {
        alGetError();
        alGenSources(1, &vc.src);
        if (alGetError() != AL_NO_ERROR) {
            vc.src = 0;
            if (!s.warnedSources) {
                s.warnedSources = true;
                Log::warning("[audio] out of OpenAL sources; some sounds stay silent");
            }
        } else {
            alSourcei(vc.src, AL_SOURCE_RELATIVE, AL_TRUE);
        }
    }
    return v;
}

void destroyVoice(int v) {
    Voice* vc = voice(v);
    // Leaving on a freed handle also keeps an index from entering the free list twice, which would
    // give two owners the same voice.
    if (!vc) return;
    releaseStream(*vc);
    if (vc->src && al()) {
        alSourceStop(vc->src);
        alSourcei(vc->src, AL_BUFFER, 0);
        alDeleteSources(1, &vc->src);
    }
    *vc = Voice{};
    st().freeVoices.push_back(v);
}

void setVoiceClip(int v, const std::shared_ptr<AudioClip>& clip) {
    Voice* vc = voice(v);
    if (!vc) return;
    // Nothing to do when the clip is the same and needs no upload: it is null, streamed, without
    // an OpenAL source, or already uploaded in its current version. After a setData() the test
    // fails, and the voice is stopped and given the new samples.
    if (vc->clip == clip && (!clip || !vc->src || clip->streamed() ||
                             st().buffers[clip.get()].version == clip->version()))
        return;
    stopVoice(v);
    releaseStream(*vc);
    vc->clip = clip;
    if (vc->src && al()) {
        alSourcei(vc->src, AL_BUFFER, 0);
        if (clip && clip->streamed())
            openStream(*vc);
        else if (clip)
            alSourcei(vc->src, AL_BUFFER, static_cast<ALint>(bufferFor(clip)));
    }
}

void playVoice(int v) {
    Voice* vc = voice(v);
    if (!vc || !vc->clip) return;
    if (vc->src && al()) {
        setVoiceClip(v, vc->clip);  // re-uploads a clip changed since
        // Has to follow the attaching of the clip, because the looping flag depends on whether the
        // voice streams.
        applyAlParams(*vc);
        if (vc->stream)
            restartStream(*vc, 0);
        else
            alSourceRewind(vc->src);
        alSourcePlay(vc->src);
    }
    vc->time = 0.0;
    vc->status = VoiceStatus::Playing;
}

void pauseVoice(int v) {
    Voice* vc = voice(v);
    if (!vc || vc->status != VoiceStatus::Playing) return;
    if (vc->src && al()) {
        alSourcePause(vc->src);
        vc->time = voiceTime(v);
    }
    vc->status = VoiceStatus::Paused;
}

void resumeVoice(int v) {
    Voice* vc = voice(v);
    // Ignoring voices that are not paused lets setPause() call this for every one-shot slot, free
    // ones included.
    if (!vc || vc->status != VoiceStatus::Paused) return;
    if (vc->src && al()) alSourcePlay(vc->src);
    vc->status = VoiceStatus::Playing;
}

void stopVoice(int v) {
    Voice* vc = voice(v);
    if (!vc) return;
    if (vc->src && al()) {
        alSourceStop(vc->src);
        if (vc->stream) {
            alSourcei(vc->src, AL_BUFFER, 0);
            vc->stream->queued = 0;
        }
    }
    vc->status = VoiceStatus::Stopped;
    vc->time = 0.0;
}

void setVoiceParams(int v, const VoiceParams& p) {
    Voice* vc = voice(v);
    if (!vc) return;
    vc->p = p;
    if (vc->src && al()) applyAlParams(*vc);
}

// More than a query: it also refills a stream and notices that a voice has finished, which is why
// the system calls it each frame for streams. Refilling must come before the end test, or a stream
// that merely ran dry would be taken for finished.
VoiceStatus voiceStatus(int v) {
    Voice* vc = voice(v);
    if (!vc) return VoiceStatus::Stopped;
    if (vc->src && al() && vc->stream && vc->status != VoiceStatus::Stopped) {
        pumpStream(*vc);
        ALint state = AL_STOPPED;
        alGetSourcei(vc->src, AL_SOURCE_STATE, &state);
        // Ran dry (a long frame) with more to play: go on.
        if (vc->status == VoiceStatus::Playing && state == AL_STOPPED && vc->stream->queued > 0)
            alSourcePlay(vc->src);
    }
    if (vc->src && al() && vc->status == VoiceStatus::Playing) {
        ALint state = AL_STOPPED;
        alGetSourcei(vc->src, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED || state == AL_INITIAL) {
            vc->status = VoiceStatus::Stopped;
            vc->time = 0.0;
        }
    }
    return vc->status;
}

double voiceTime(int v) {
    Voice* vc = voice(v);
    if (!vc) return 0.0;
    if (vc->src && al() && vc->status != VoiceStatus::Stopped && vc->stream) {
        // OpenAL counts the offset from the start of the oldest queued buffer, so `playedAt` turns
        // it into a clip position: 95000 plus 8000 in a looping clip of 100000 frames is frame
        // 3000.
        ALint offset = 0;
        alGetSourcei(vc->src, AL_SAMPLE_OFFSET, &offset);
        const uint64_t total = std::max<uint64_t>(1, static_cast<uint64_t>(vc->clip->samples()));
        const uint64_t at = (vc->stream->playedAt + static_cast<uint64_t>(offset)) % total;
        return static_cast<double>(at) / vc->clip->frequency();
    }
    if (vc->src && al() && vc->status != VoiceStatus::Stopped) {
        ALfloat t = 0.0f;
        alGetSourcef(vc->src, AL_SEC_OFFSET, &t);
        return t;
    }
    return vc->time;
}

void setVoiceTime(int v, double seconds) {
    Voice* vc = voice(v);
    if (!vc) return;
    double len = clipLength(*vc);
    seconds = std::clamp(seconds, 0.0, std::max(0.0, len));
    vc->time = seconds;
    if (vc->src && al() && vc->stream) {
        if (vc->status == VoiceStatus::Stopped) return;
        const uint64_t total = static_cast<uint64_t>(vc->clip->samples());
        // Capped at the last frame: seeking to 12 s in a clip of 529200 frames at 44100 Hz gives
        // 529199, not one past the end.
        const uint64_t at = std::min<uint64_t>(
            total ? total - 1 : 0, static_cast<uint64_t>(seconds * vc->clip->frequency()));
        restartStream(*vc, at);
        // A paused stream is refilled but stays silent until resumeVoice().
        if (vc->status == VoiceStatus::Playing) alSourcePlay(vc->src);
        return;
    }
    if (vc->src && al()) alSourcef(vc->src, AL_SEC_OFFSET, static_cast<float>(seconds));
}

const VoiceParams& voiceParams(int v) {
    static const VoiceParams none;
    Voice* vc = voice(v);
    return vc ? vc->p : none;
}

// ---------------------------------------------------------------- sources

void addSource(AudioSource* s) {
    auto& v = st().sources;
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

void removeSource(AudioSource* s) { std::erase(st().sources, s); }

// Places a source outside the frame pass, so a new sound starts with the right gain and direction
// instead of waiting for the next afterUpdate(). It uses the listener's position as of the last
// pass.
void refreshSource(AudioSource& s) {
    if (auto* rt = s.runtime()) placeSource(st(), s, anyOneShot(*rt));
}

int sourceVoice(const AudioSource& s) { return s.runtime() ? s.runtime()->voice : -1; }

// Called by the clip's destructor.
void clipDestroyed(const AudioClip* c) {
    auto& s = st();
    auto it = s.buffers.find(c);
    if (it == s.buffers.end()) return;
    // setVoiceClip() can drop the last reference to a clip while its buffer is still attached, so
    // the buffer is set aside for deleteOrphans().
    if (it->second.buffer && al()) s.orphanBuffers.push_back(it->second.buffer);
    s.buffers.erase(it);
}

// ---------------------------------------------------------------- listener

}  // namespace eng::audio

namespace eng {

void AudioListener::onEnable() {
    auto& l = audio::st().listeners;
    // Removed first, so a listener appears once and enabling it moves it to the end, where
    // active() looks.
    std::erase(l, this);
    l.push_back(this);
}
void AudioListener::onDisable() { std::erase(audio::st().listeners, this); }

AudioListener* AudioListener::active() {
    auto& l = audio::st().listeners;
    return l.empty() ? nullptr : l.back();
}

void AudioListener::setVolume(float v) {
    if (!std::isfinite(v)) {
        Log::warning("[audio] listener volume must be a number");
        return;
    }
    audio::st().listenerVolume = clamp01(v);
    for (AudioSource* s : audio::st().sources) audio::refreshSource(*s);
}
float AudioListener::volume() { return audio::st().listenerVolume; }

void AudioListener::setPause(bool paused) {
    auto& s = audio::st();
    if (s.listenerPaused == paused) return;
    s.listenerPaused = paused;
    for (AudioSource* src : s.sources) {
        if (src->ignoreListenerPause) continue;
        auto* rt = src->runtime();
        rt->heldByListener = paused;
        // A source that paused itself stays paused when the listener's pause ends; if its own
        // pause was lifted in the meantime, it resumes here.
        bool mainRuns = rt->playRequested && !rt->pausedBySelf;
        if (paused) {
            if (mainRuns) audio::pauseVoice(rt->voice);
            for (int v : rt->oneShots) audio::pauseVoice(v);
        } else {
            if (mainRuns) audio::resumeVoice(rt->voice);
            for (int v : rt->oneShots) audio::resumeVoice(v);
        }
    }
}
bool AudioListener::pause() { return audio::st().listenerPaused; }

}  // namespace eng

// ---------------------------------------------------------------- module

namespace eng::audio {

void install(bool nullBackend) {
    auto& s = st();
    if (s.installed) shutdown();
    if (!nullBackend) {
        ALCdevice* dev = alcOpenDevice(nullptr);
        if (!dev || !openContext(dev)) {
            if (dev) alcCloseDevice(dev);
            Log::info("[audio] no audio device; sound is off");
        } else {
            const ALCchar* name = alcGetString(dev, ALC_DEVICE_SPECIFIER);
            Log::info(std::string("[audio] device: ") + (name ? name : "default"));
        }
    }
    installCommon();
}

bool installLoopback(int frequency) {
    auto& s = st();
    if (s.installed) shutdown();
    ALCdevice* dev = alcLoopbackOpenDeviceSOFT(nullptr);
    bool ok = false;
    if (dev) {
        // Key and value pairs ended by 0; the format must match the stereo floats that
        // renderLoopback() hands out.
        ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,
                          frequency,
                          0};
        if (alcIsRenderFormatSupportedSOFT(dev, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            s.context = alcCreateContext(dev, attrs);
            if (s.context && alcMakeContextCurrent(s.context)) {
                s.device = dev;
                s.nullBackend = false;
                s.loopback = true;
                alDistanceModel(AL_NONE);
                ok = true;
            }
        }
        if (!ok) {
            // The context goes before its device, and is set to null because al() tests it.
            if (s.context) alcDestroyContext(s.context);
            s.context = nullptr;
            alcCloseDevice(dev);
        }
    }
    if (!ok) Log::info("[audio] no loopback device; sound is off");
    installCommon();
    return ok;
}

void setClipFilter(std::function<bool(const std::string&)> keep) {
    auto& s = st();
    s.clipFilter = std::move(keep);
    if (!al()) return;
    for (auto& vc : s.voices)
        if (vc.used && vc.src) applyAlParams(vc);
}

void renderLoopback(float* out, int frames) {
    auto& s = st();
    if (s.loopback && s.device) {
        // Rendering is what moves time on a loopback device, so sounds progress only by the frames
        // asked for here.
        alcRenderSamplesSOFT(s.device, out, frames);
    } else {
        std::fill(out, out + 2 * frames, 0.0f);
    }
}

void shutdown() {
    auto& s = st();
    Engine::removeSystem(&sys());
    for (AudioSource* src : std::vector<AudioSource*>(s.sources)) {
        auto* rt = src->runtime();
        destroyVoice(rt->voice);
        // Sources can outlive the shutdown, and an old index could name another sound's voice
        // after the next install().
        rt->voice = -1;
        for (int& v : rt->oneShots) {
            destroyVoice(v);
            v = -1;
        }
        rt->playRequested = false;
    }
    for (int v = 0; v < static_cast<int>(s.voices.size()); ++v) destroyVoice(v);
    s.voices.clear();
    s.freeVoices.clear();
    // Comes after the voices, since attached buffers cannot be deleted, and before the context
    // goes, which these calls need.
    if (al()) {
        for (auto& [clip, cb] : s.buffers)
            if (cb.buffer) alDeleteBuffers(1, &cb.buffer);
        for (ALuint b : s.orphanBuffers) alDeleteBuffers(1, &b);
    }
    s.buffers.clear();
    s.orphanBuffers.clear();
    if (s.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
    }
    if (s.device) alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.loopback = false;
    s.nullBackend = true;
    s.installed = false;
    s.listenerPaused = false;
    s.listenerVolume = 1.0f;
}

bool usingNullBackend() { return !al(); }

}  // namespace eng::audio
