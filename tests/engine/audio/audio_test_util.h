/*
 * Builds the audio tests' inputs in memory: clips filled through AudioClip, and whole WAV files as
 * bytes. The WAV builder encodes the samples first, because both size fields depend on their byte
 * count, then puts a 44-byte header in front. Tests cut and patch that header at fixed offsets, so
 * its layout must not change.
 */
#pragma once
// Clips made in code and WAV bytes for the audio tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace audio_test {

inline std::shared_ptr<eng::AudioClip> sine(float hz, float seconds, int rate = 44100,
                                            float amp = 0.5f) {
    int n = static_cast<int>(seconds * rate);
    auto c = eng::AudioClip::create("sine", n, 1, rate);
    std::vector<float> d(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        d[static_cast<size_t>(i)] = amp * std::sin(2.0f * 3.14159265f * hz * i / rate);
    c->setData(d.data(), n);
    return c;
}

// Low byte first, as WAV requires, whatever the machine's own byte order.
inline void put16(std::vector<unsigned char>& b, uint16_t v) {
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
}
inline void put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}

/// A WAV file: `format` 1 (PCM) or 3 (float), samples given as -1..1 values.
inline std::vector<unsigned char> wav(int format, int bits, int channels, int rate,
                                      const std::vector<float>& s) {
    std::vector<unsigned char> data;
    for (float v : s) {
        if (format == 3) {
            uint32_t u;
            // Copies the float's bit pattern; a cast would convert the value instead.
            std::memcpy(&u, &v, 4);
            put32(data, u);
        } else {
            // Scaling by 32767 keeps both ends within int16_t: -1 becomes -32767.
            put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
        }
    }
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its first 8 bytes: 44 - 8 = 36, plus the data.
    put32(b, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<unsigned char>(c));
    put32(b, 16);
    put16(b, static_cast<uint16_t>(format));
    put16(b, static_cast<uint16_t>(channels));
    put32(b, static_cast<uint32_t>(rate));
    put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(b, static_cast<uint16_t>(channels * bits / 8));
    put16(b, static_cast<uint16_t>(bits));
    for (char c : std::string("data")) b.push_back(static_cast<unsigned char>(c));
    put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace audio_test
