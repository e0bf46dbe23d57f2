/*
 * Converts sounds between float samples and 16-bit PCM WAV bytes. encodeWav builds the whole file
 * in memory and writeWav saves that buffer, while decodeWav walks the chunks of a buffer that its
 * caller has already loaded. Numbers pass through small helpers one byte at a time, low byte
 * first, so the host's byte order doesn't matter.
 */
#include "tools/synth/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace synth {

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v & 0xff));
    b.push_back(uint8_t((v >> 8) & 0xff));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | (get16(p + 2) << 16); }

}  // namespace

std::vector<uint8_t> encodeWav(const Sound& sound, int rate) {
    const uint32_t ch = uint32_t(sound.channels);
    const uint32_t dataBytes = uint32_t(sound.samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 gives 36.
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, ch);
    put32(b, uint32_t(rate));
    put32(b, uint32_t(rate) * ch * 2);
    put16(b, ch * 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataBytes);
    for (float s : sound.samples) {
        // Clamping first keeps loud samples from wrapping round; 0.5 scales to 16383.5 and rounds
        // to 16384.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(b, uint32_t(int16_t(v)) & 0xffff);
    }
    return b;
}

bool writeWav(const std::string& path, const Sound& sound, int rate) {
    const std::vector<uint8_t> bytes = encodeWav(sound, rate);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) {
        std::fprintf(stderr, "[synth] cannot write %s\n", path.c_str());
        return false;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// `out` stays untouched until a data chunk is accepted, but `rate` is set as soon as the format is
// read.
bool decodeWav(const std::vector<uint8_t>& bytes, Sound& out, int& rate) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t pos = 12;
    int channels = 0, bits = 0;
    bool haveFmt = false;
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        const size_t size = get32(chunk + 4);
        const size_t body = pos + 8;
        if (body + size > bytes.size()) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            if (get16(chunk + 8) != 1) return false;
            channels = int(get16(chunk + 10));
            rate = int(get32(chunk + 12));
            bits = int(get16(chunk + 22));
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format chunk has to come first, as the samples can't be interpreted without it.
            if (!haveFmt || bits != 16 || channels < 1 || channels > 2) return false;
            out.channels = channels;
            // An odd last byte is dropped: 5 bytes give 2 samples.
            out.samples.resize(size / 2);
            for (size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = float(int16_t(get16(bytes.data() + body + 2 * i))) / 32767.0f;
            return true;
        }
        // Chunks are padded to even length, so a 5-byte body moves pos on by 14.
        pos = body + size + (size & 1);
    }
    return false;
}

}  // namespace synth
