/*
 * Works in place on whole rendered sounds: closes loops, sets levels and takes measurements.
 * Samples are interleaved, so lengths in frames are multiplied by the channel count before they
 * index the array. Mastering takes its gain from the measured levels, where -120 dB stands for
 * silence. The loop functions shorten the sound and change its start, so levels measured before
 * them no longer hold.
 */
#include "tools/synth/mastering.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "tools/synth/dsp.h"

namespace synth {

// The floor of 1e-6 turns silence into -120 dB instead of minus infinity.
float toDb(float amplitude) { return 20.0f * std::log10(std::max(amplitude, 1e-6f)); }

void wrapTail(Sound& sound, size_t loopFrames) {
    assert(loopFrames > 0 && loopFrames <= sound.frames());
    const size_t ch = size_t(sound.channels);
    // A multiple of the channel count, so folding keeps each sample in its channel: with a loop of
    // 4 stereo frames, samples 9 and 17 both land on sample 1, the right side of frame 0.
    const size_t loopSamples = loopFrames * ch;
    // Tails longer than the loop wrap more than once.
    for (size_t i = loopSamples; i < sound.samples.size(); ++i)
        sound.samples[i % loopSamples] += sound.samples[i];
    sound.samples.resize(loopSamples);
}

void crossfadeLoop(Sound& sound, size_t loopFrames, size_t fadeFrames) {
    assert(loopFrames + fadeFrames <= sound.frames());
    const int ch = sound.channels;
    // The start becomes the material just past the loop point fading into the
    // original start, so the last frame runs straight on into the first.
    for (size_t i = 0; i < fadeFrames; ++i) {
        // Taken at the middle of each frame: a fade of two frames gives 0.25 and 0.75. The squares
        // of the two gains add up to 1, which holds the power of unrelated signals steady.
        const float x = (float(i) + 0.5f) / float(fadeFrames);
        const float in = std::sin(0.5f * kPi * x), out = std::cos(0.5f * kPi * x);
        for (int c = 0; c < ch; ++c)
            sound.at(i, c) = sound.at(i, c) * in + sound.at(loopFrames + i, c) * out;
    }
    sound.samples.resize(loopFrames * size_t(ch));
}

void master(Sound& sound, float rmsDb, float ceilingDb) {
    const LevelStats s = analyse(sound);
    // Silent or empty: there is no level to scale from, and the gain would be enormous.
    if (s.peakDb <= -119.0f) return;
    const float ceiling = std::pow(10.0f, ceilingDb / 20.0f);
    const float peak = std::pow(10.0f, s.peakDb / 20.0f);
    float gain = std::pow(10.0f, (rmsDb - s.rmsDb) / 20.0f);
    // Never drive peaks far into the clipper: that is where it turns harsh.
    gain = std::min(gain, 1.5f * ceiling / peak);
    // After the cap above, a peak enters the clipper at no more than 1.5 times the ceiling and
    // leaves at about 0.997 of it. Both the cap and the clipper can leave the final RMS under the
    // target.
    const float knee = 0.7f * ceiling;
    for (float& x : sound.samples) x = softClip(x * gain, knee, ceiling);
}

// Works in two passes: gains are computed from the untouched samples, then applied. All channels
// of a frame share one gain, which keeps the stereo balance. No make-up gain is added, so samples
// only get quieter.
void compress(Sound& sound, float thresholdDb, float ratio, float attackSeconds,
              float releaseSeconds) {
    float peak = 0.0f;
    for (float x : sound.samples) peak = std::max(peak, std::fabs(x));
    if (peak <= 0.0f || ratio <= 1.0f) return;
    const float threshold = peak * std::pow(10.0f, thresholdDb / 20.0f);
    const float rel = 1.0f - std::exp(-1.0f / (std::max(1e-5f, releaseSeconds) * kSampleRate));
    const size_t ch = size_t(std::max(1, sound.channels));
    const size_t n = sound.frames();
    // Instant attack on a peak follower, and each sample takes the lowest gain
    // of the attack time ahead of it: the gain is down before a transient comes.
    const size_t ahead = std::max<size_t>(1, size_t(attackSeconds * kSampleRate));
    std::vector<float> gains(n, 1.0f);
    float env = 0.0f;
    for (size_t f = 0; f < n; ++f) {
        float level = 0.0f;
        for (size_t c = 0; c < ch; ++c)
            level = std::max(level, std::fabs(sound.samples[f * ch + c]));
        env = level > env ? level : env + rel * (level - env);
        // With the envelope at 4 times the threshold and a ratio of 2, the gain is 4^-0.5 = 0.5,
        // which leaves twice the threshold.
        gains[f] = env > threshold ? std::pow(env / threshold, 1.0f / ratio - 1.0f) : 1.0f;
    }
    for (size_t f = 0; f < n; ++f) {
        float g = gains[f];
        for (size_t k = f + 1; k < std::min(n, f + ahead); ++k) g = std::min(g, gains[k]);
        for (size_t c = 0; c < ch; ++c) sound.samples[f * ch + c] *= g;
    }
}

void normalisePeak(Sound& sound, float peakDb) {
    float peak = 0.0f;
    for (float x : sound.samples) peak = std::max(peak, std::fabs(x));
    // Silence has no peak to divide by.
    if (peak <= 0.0f) return;
    const float gain = std::pow(10.0f, peakDb / 20.0f) / peak;
    for (float& x : sound.samples) x *= gain;
}

void fadeEdges(Sound& sound, float inSeconds, float outSeconds) {
    const size_t n = sound.frames();
    const size_t fin = std::min(n, size_t(inSeconds * kSampleRate));
    const size_t fout = std::min(n, size_t(outSeconds * kSampleRate));
    // The outermost frame at either end is multiplied by 0. A zero-length fade skips its loop and
    // with it the division.
    for (size_t i = 0; i < fin; ++i)
        for (int c = 0; c < sound.channels; ++c) sound.at(i, c) *= float(i) / float(fin);
    for (size_t i = 0; i < fout; ++i)
        for (int c = 0; c < sound.channels; ++c) sound.at(n - 1 - i, c) *= float(i) / float(fout);
}

LevelStats analyse(const Sound& sound) {
    LevelStats s;
    const size_t n = sound.frames();
    if (n == 0) return s;
    const int ch = sound.channels;
    double sumSq = 0.0;
    float peak = 0.0f;
    std::vector<float> steps;
    steps.reserve(sound.samples.size());
    for (int c = 0; c < ch; ++c) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const float x = sound.at(i, c);
            sum += x;
            sumSq += double(x) * x;
            peak = std::max(peak, std::fabs(x));
            if (std::fabs(x) >= 1.0f) ++s.clipped;
            // Steps are taken within one channel; the one across the loop point is kept apart as
            // the seam jump.
            if (i + 1 < n) steps.push_back(std::fabs(sound.at(i + 1, c) - x));
        }
        s.dcOffset = std::max(s.dcOffset, float(std::fabs(sum / double(n))));
        s.seamJump = std::max(s.seamJump, std::fabs(sound.at(0, c) - sound.at(n - 1, c)));
    }
    s.peakDb = toDb(peak);
    s.rmsDb = toDb(float(std::sqrt(sumSq / double(sound.samples.size()))));
    if (!steps.empty()) {
        // 10000 steps give index 9990. Only that element has to be in its sorted place, which is
        // cheaper than a full sort.
        const size_t k = std::min(steps.size() - 1, size_t(double(steps.size()) * 0.999));
        std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(k), steps.end());
        s.typicalStep = steps[k];
    }
    s.seconds = double(n) / kSampleRate;
    return s;
}

}  // namespace synth
