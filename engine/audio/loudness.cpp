/*
 * Turns interleaved samples into running peaks and a list of block powers, from which loudness is
 * worked out on request. add() sends each sample down two paths: through both filters into a power
 * sum, and into a short history that the interpolator reads. Filter state, history and the
 * part-filled step carry over between calls, so how the input is cut into calls does not change
 * the result.
 */
#include "engine/audio/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAbsoluteGate = -70.0;  // LUFS
constexpr double kRelativeGate = -10.0;  // LU under the mean of the blocks above the absolute gate

// Takes mean power, hence 10 * log10 where toDbfs(), given an amplitude, uses 20. Zero power gives
// -infinity, which fails both gates.
double lufsOf(double power) {
    return power > 0.0 ? -0.691 + 10.0 * std::log10(power)
                       : -std::numeric_limits<double>::infinity();
}

}  // namespace

double toDbfs(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

LoudnessMeter::LoudnessMeter(int sampleRate, int channels)
    : mChannels(std::clamp(channels, 1, 2)),
      mStepFrames(static_cast<size_t>(std::max(1, sampleRate / 10))) {
    const double fs = std::max(1, sampleRate);
    // The two K-weighting stages (a high shelf for the head, then a high pass),
    // derived for any rate from their analogue prototypes.
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(kPi * f0 / fs);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        Biquad s;
        s.b0 = (vh + vb * k / q + k * k) / a0;
        s.b1 = 2.0 * (k * k - vh) / a0;
        s.b2 = (vh - vb * k / q + k * k) / a0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / q + k * k) / a0;
        // Both channels share coefficients, but each copy keeps its own z1 and z2.
        mShelf[0] = mShelf[1] = s;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(kPi * f0 / fs);
        const double a0 = 1.0 + k / q + k * k;
        Biquad h;
        // These sum to zero, so a steady offset in the input adds no loudness once the filter
        // settles.
        h.b0 = 1.0;
        h.b1 = -2.0;
        h.b2 = 1.0;
        h.a1 = 2.0 * (k * k - 1.0) / a0;
        h.a2 = (1.0 - k / q + k * k) / a0;
        mHighPass[0] = mHighPass[1] = h;
    }
    // Interpolator for the true peak: a Hann-windowed sinc cut at the original
    // Nyquist, split into four phases.
    const int n = kPhases * kTaps;
    for (int i = 0; i < n; ++i) {
        // The centre, 23.5, falls between two taps, so t runs ..., -0.125, 0.125, ... and no phase
        // lands exactly on an input sample.
        const double t = (i - (n - 1) / 2.0) / kPhases;
        const double sinc = std::abs(t) < 1e-12 ? 1.0 : std::sin(kPi * t) / (kPi * t);
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / n);
        mFir[i % kPhases][i / kPhases] = sinc * w;
    }
    // Scales each phase to sum to 1, so a constant signal keeps its level at all four points.
    for (auto& phase : mFir) {
        double sum = 0.0;
        for (double c : phase) sum += c;
        for (double& c : phase) c /= sum;
    }
}

void LoudnessMeter::add(const float* x, size_t frames) {
    for (size_t f = 0; f < frames; ++f) {
        double power = 0.0;
        for (int c = 0; c < mChannels; ++c) {
            const double v = x[f * static_cast<size_t>(mChannels) + static_cast<size_t>(c)];
            mSamplePeak = std::max(mSamplePeak, std::abs(v));
            mHistory[c][mHistoryPos] = v;
            const double k = mHighPass[c].process(mShelf[c].process(v));
            power += k * k;
        }
        // The oversampled points between this sample and the ones before it.
        for (int c = 0; c < mChannels; ++c)
            for (const auto& phase : mFir) {
                double y = 0.0;
                // Walks back from the newest sample; adding kTaps keeps the index from going
                // negative: position 2, t 5 gives 9.
                for (int t = 0; t < kTaps; ++t)
                    y += phase[t] * mHistory[c][(mHistoryPos - t + kTaps) % kTaps];
                mTruePeak = std::max(mTruePeak, std::abs(y));
            }
        // Moves on only after both channels have used this slot.
        mHistoryPos = (mHistoryPos + 1) % kTaps;
        mStepSum += power;
        if (++mStepFill == mStepFrames) {
            mSteps.push_back(mStepSum / static_cast<double>(mStepFrames));
            mStepSum = 0.0;
            mStepFill = 0;
            // From the fourth step on, each step closes a block: one second gives 10 steps and 7
            // blocks.
            if (mSteps.size() >= 4) {
                const size_t e = mSteps.size();
                mBlocks.push_back((mSteps[e - 1] + mSteps[e - 2] + mSteps[e - 3] + mSteps[e - 4]) /
                                  4.0);
            }
        }
    }
    mFrames += frames;
    // The interpolated points miss the samples themselves, so the sample peak is merged in here.
    mTruePeak = std::max(mTruePeak, mSamplePeak);
}

// Averages powers, not LUFS, in two passes. With blocks at -80, -50 and -20, the first pass drops
// -80 and the mean is about -23; the gate becomes -33, -50 drops too, and the result is -20.
double LoudnessMeter::integratedLufs() const {
    double sum = 0.0;
    size_t n = 0;
    for (double p : mBlocks)
        if (lufsOf(p) > kAbsoluteGate) sum += p, ++n;
    if (n == 0) return -std::numeric_limits<double>::infinity();
    const double gate = lufsOf(sum / static_cast<double>(n)) + kRelativeGate;
    sum = 0.0;
    n = 0;
    for (double p : mBlocks)
        if (lufsOf(p) > kAbsoluteGate && lufsOf(p) > gate) sum += p, ++n;
    return n ? lufsOf(sum / static_cast<double>(n)) : -std::numeric_limits<double>::infinity();
}

// Applies no gate, so quiet blocks count too.
double LoudnessMeter::maxMomentaryLufs() const {
    double best = 0.0;
    for (double p : mBlocks) best = std::max(best, p);
    return lufsOf(best);
}

}  // namespace eng::audio
