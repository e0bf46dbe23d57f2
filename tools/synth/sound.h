// A rendered sound: interleaved float samples at the synthesiser's rate.
#pragma once

#include <cstddef>
#include <vector>

namespace synth {

/// Interleaved samples in -1..1, `channels` 1 (mono) or 2 (stereo).
struct Sound {
    int channels = 1;
    std::vector<float> samples;

    Sound() = default;
    Sound(int ch, size_t frames) : channels(ch), samples(frames * size_t(ch), 0.0f) {}
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    float& at(size_t frame, int ch) { return samples[frame * size_t(channels) + size_t(ch)]; }
    float at(size_t frame, int ch) const { return samples[frame * size_t(channels) + size_t(ch)]; }
};

}  // namespace synth
