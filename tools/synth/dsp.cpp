/*
 * Produces and processes sound one sample at a time. Oscillators, filters, echo and reverb carry
 * state from call to call, so an instance serves one continuous stream and is stepped once per
 * sample; the envelope and the soft clipper depend on their settings and arguments alone. The
 * state-variable filter starts with zero coefficients, so set has to come before process. Delays
 * are circular buffers, sized in the constructors and read before they are written.
 */
#include "tools/synth/dsp.h"

#include <algorithm>

namespace synth {

namespace {

// Correction around a step of the naive waveform; `t` is the phase, `dt` the step.
float polyBlep(float t, float dt) {
    // Climbs from -1 to 0 in the step after the wrap and from 0 to 1 in the step before it.
    // Subtracted from the saw, it brings both sides of the jump to 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

}  // namespace

float Oscillator::next(float hz) {
    // At most half a cycle per sample, so a single subtraction is enough to wrap the phase.
    const float dt = std::min(hz / float(kSampleRate), 0.5f);
    float out = 0.0f;
    switch (mWave) {
        case Wave::Sine:
            out = std::sin(2.0f * kPi * mPhase);
            break;
        case Wave::Saw:
            out = 2.0f * mPhase - 1.0f - polyBlep(mPhase, dt);
            break;
        case Wave::Square:
        case Wave::Pulse: {
            const float w = mWave == Wave::Square ? 0.5f : mWidth;
            out = mPhase < w ? 1.0f : -1.0f;
            out += polyBlep(mPhase, dt);
            // Phase counted from the falling edge: with width 0.25, phase 0.25 gives 0.
            float t2 = mPhase + 1.0f - w;
            if (t2 >= 1.0f) t2 -= 1.0f;
            out -= polyBlep(t2, dt);
            break;
        }
        case Wave::Triangle:
            out = 1.0f - 4.0f * std::fabs(mPhase - 0.5f);
            break;
        case Wave::Noise:
            out = mRng.bipolar();
            break;
    }
    mPhase += dt;
    if (mPhase >= 1.0f) mPhase -= 1.0f;
    return out;
}

float Adsr::levelHeld(float t) const {
    // With a zero attack this branch is not taken for t >= 0, so nothing is divided by zero.
    if (t < mA) return t / mA;
    const float x = std::min((t - mA) / std::max(mD, 1e-4f), 1.0f);
    const float fall = (1.0f - x) * (1.0f - x);
    return mS + (1.0f - mS) * fall;
}

float Adsr::at(float t, float gate) const {
    if (t < 0.0f) return 0.0f;
    if (t < gate) return levelHeld(t);
    const float x = std::min((t - gate) / std::max(mR, 1e-4f), 1.0f);
    const float tail = (1.0f - x) * (1.0f - x) * (1.0f - x);
    // Fades from the level reached at the gate: a 0.1 s attack released after 0.05 s starts its
    // fall at 0.5.
    return levelHeld(gate) * tail;
}

void Svf::set(float hz, float resonance) {
    // The tangent grows without bound towards half the sample rate, so the cutoff stops at 9922.5
    // Hz.
    hz = std::clamp(hz, 10.0f, 0.45f * kSampleRate);
    mG = std::tan(kPi * hz / kSampleRate);
    mK = std::max(2.0f - 2.0f * resonance, 0.05f);
    mA1 = 1.0f / (1.0f + mG * (mG + mK));
    mA2 = mG * mA1;
    mA3 = mG * mA2;
}

void Svf::process(float x) {
    const float v3 = x - mIc2;
    const float v1 = mA1 * mIc1 + mA2 * v3;
    const float v2 = mIc2 + mA2 * mIc1 + mA3 * v3;
    mIc1 = 2.0f * v1 - mIc1;
    mIc2 = 2.0f * v2 - mIc2;
    low = v2;
    band = v1;
    high = x - mK * v1 - v2;
}

Echo::Echo(int delaySamples, float feedback, float damp)
    : mL(std::max(delaySamples, 1), 0.0f),
      mR(std::max(delaySamples, 1), 0.0f),
      mFeedback(feedback) {
    mDampL.setCutoff(damp);
    mDampR.setCutoff(damp);
}

void Echo::process(float inL, float inR, float& outL, float& outR) {
    outL = mL[mPos];
    outR = mR[mPos];
    // Ping-pong: each side feeds the other, so repeats bounce across the field.
    mL[mPos] = inL + mFeedback * mDampR.lowpass(outR);
    mR[mPos] = inR + mFeedback * mDampL.lowpass(outL);
    if (++mPos >= int(mL.size())) mPos = 0;
}

Reverb::Reverb(float size, float damp)
    : mFeedback(0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f)), mDamp(damp) {
    static const int kComb[4] = {1116, 1188, 1277, 1356};
    static const int kAp[2] = {556, 441};
    // The lengths count samples at 44100 Hz; at 22050 Hz, 1116 becomes 558. The extra 23 on the
    // right makes the two sides differ.
    const float scale = float(kSampleRate) / 44100.0f;
    for (int i = 0; i < 4; ++i) {
        mCombL[i].buf.assign(size_t(kComb[i] * scale), 0.0f);
        mCombR[i].buf.assign(size_t((kComb[i] + 23) * scale), 0.0f);
    }
    for (int i = 0; i < 2; ++i) {
        mApL[i].buf.assign(size_t(kAp[i] * scale), 0.0f);
        mApR[i].buf.assign(size_t((kAp[i] + 23) * scale), 0.0f);
    }
}

float Reverb::comb(Comb& c, float x) {
    const float out = c.buf[c.pos];
    // The damping sits inside the loop, so repeats get darker with each pass.
    c.store = out * (1.0f - mDamp) + c.store * mDamp;
    c.buf[c.pos] = x + c.store * mFeedback;
    if (++c.pos >= int(c.buf.size())) c.pos = 0;
    return out;
}

float Reverb::allPass(AllPass& a, float x) {
    const float b = a.buf[a.pos];
    a.buf[a.pos] = x + b * 0.5f;
    if (++a.pos >= int(a.buf.size())) a.pos = 0;
    return b - x;
}

void Reverb::process(float inL, float inR, float& outL, float& outR) {
    const float in = (inL + inR) * 0.5f;
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 4; ++i) {
        l += comb(mCombL[i], in);
        r += comb(mCombR[i], in);
    }
    for (int i = 0; i < 2; ++i) {
        l = allPass(mApL[i], l);
        r = allPass(mApR[i], r);
    }
    outL = l * 0.25f;
    outR = r * 0.25f;
}

float softClip(float x, float knee, float ceiling) {
    const float a = std::fabs(x);
    if (a <= knee) return x;
    const float room = ceiling - knee;
    // The slope is 1 at the knee, so the curve has no corner there. With knee 0.7 and ceiling 1,
    // an input of 1 gives about 0.93.
    const float y = knee + room * std::tanh((a - knee) / room);
    return x < 0.0f ? -y : y;
}

}  // namespace synth
