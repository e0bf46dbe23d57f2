// Small building blocks of the synthesiser: random numbers, oscillators,
// envelopes, filters and effects. All deterministic; no allocation after setup.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr int kSampleRate = 22050;

/// Tiny xorshift generator: the same seed gives the same sound on every machine.
class Rng {
  public:
    explicit Rng(uint32_t seed = 1) : mState(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    /// Uniform in [0, 1).
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }
    /// Uniform in [-1, 1).
    float bipolar() { return uniform() * 2.0f - 1.0f; }
    /// Integer in [lo, hi].
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }

  private:
    uint32_t mState;
};

/// Oscillator shapes.
enum class Wave { Sine, Saw, Square, Pulse, Triangle, Noise };

/// Frequency of a MIDI note number.
inline float midiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

/// Band-limited (polyBLEP) oscillator; keeps aliasing low at 22 kHz.
class Oscillator {
  public:
    Oscillator(Wave wave = Wave::Sine, float phase = 0.0f, uint32_t seed = 7)
        : mWave(wave), mPhase(phase), mRng(seed) {}
    void setPulseWidth(float w) { mWidth = w; }
    /// One sample at `hz`; advances the phase.
    float next(float hz);

  private:
    Wave mWave;
    float mPhase;
    float mWidth = 0.5f;
    Rng mRng;
};

/// Linear-attack, exponential-ish decay/release envelope.
class Adsr {
  public:
    Adsr(float attack, float decay, float sustain, float release)
        : mA(attack), mD(decay), mS(sustain), mR(release) {}
    /// Level at time `t` seconds for a note released at `gate` seconds.
    float at(float t, float gate) const;
    /// Time after release until the envelope is silent.
    float release() const { return mR; }

  private:
    float levelHeld(float t) const;
    float mA, mD, mS, mR;
};

/// One-pole low-pass (and high-pass as input minus low-pass).
class OnePole {
  public:
    void setCutoff(float hz) { mA = 1.0f - std::exp(-2.0f * kPi * hz / kSampleRate); }
    float lowpass(float x) {
        mZ += mA * (x - mZ);
        return mZ;
    }
    float highpass(float x) { return x - lowpass(x); }

  private:
    float mA = 1.0f;
    float mZ = 0.0f;
};

/// State-variable filter (trapezoidal form): stable under fast cutoff sweeps.
class Svf {
  public:
    /// `resonance` 0 (none) .. 1 (self-oscillation edge).
    void set(float hz, float resonance);
    /// Processes one sample; the three outputs are kept below.
    void process(float x);
    float low = 0.0f, band = 0.0f, high = 0.0f;

  private:
    float mG = 0.1f, mK = 2.0f, mA1 = 0.0f, mA2 = 0.0f, mA3 = 0.0f;
    float mIc1 = 0.0f, mIc2 = 0.0f;
};

/// Stereo ping-pong echo with a darkening feedback path.
class Echo {
  public:
    Echo(int delaySamples, float feedback, float damp);
    void process(float inL, float inR, float& outL, float& outR);

  private:
    std::vector<float> mL, mR;
    int mPos = 0;
    float mFeedback;
    OnePole mDampL, mDampR;
};

/// Small reverb: parallel damped combs, then all-passes.
class Reverb {
  public:
    Reverb(float size, float damp);
    void process(float inL, float inR, float& outL, float& outR);

  private:
    struct Comb {
        std::vector<float> buf;
        int pos = 0;
        float store = 0.0f;
    };
    struct AllPass {
        std::vector<float> buf;
        int pos = 0;
    };
    float comb(Comb& c, float x);
    static float allPass(AllPass& a, float x);
    Comb mCombL[4], mCombR[4];
    AllPass mApL[2], mApR[2];
    float mFeedback, mDamp;
};

/// Soft clipper: linear below `knee`, then bends smoothly toward `ceiling`.
float softClip(float x, float knee, float ceiling);

}  // namespace synth
