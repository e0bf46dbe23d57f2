/*
 * Finds the samples of a WAV file and turns pieces of them into interleaved 16-bit PCM.
 * readWavLayout walks the chunk list once and reports where the samples lie and how they are
 * stored; WavStream keeps the file open with that layout and seeks afresh for each piece. Pass
 * open only a layout that readWavLayout accepted, because read divides by the frame size and
 * converts by bit depth without checking either again.
 */
#include "engine/audio/wav_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng::audio {
namespace {

constexpr int kMaxFrequency = 384000;

uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

short floatToPcm(float v) {
    if (!(v == v)) v = 0.0f;
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<short>(std::lround(v * 32767.0f));
}

}  // namespace

bool readWavLayout(std::istream& in, uint64_t fileSize, WavLayout& out, std::string& why) {
    unsigned char head[12];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        why = "not a WAV file";
        return false;
    }
    WavLayout l;
    bool haveFormat = false, haveData = false;
    uint64_t dataSize = 0;
    uint64_t pos = 12;
    while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
        unsigned char ck[8];
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(ck), 8)) break;
        // The loop condition keeps body within fileSize, so avail cannot wrap below zero.
        const uint64_t size = le32(ck + 4), body = pos + 8, avail = fileSize - body;
        if (std::memcmp(ck, "fmt ", 4) == 0) {
            unsigned char f[40] = {};
            if (size < 16 || size > avail ||
                !in.read(reinterpret_cast<char*>(f),
                         static_cast<std::streamsize>(std::min<uint64_t>(size, 40)))) {
                why = "damaged format chunk";
                return false;
            }
            l.format = le16(f);
            l.channels = le16(f + 2);
            // Capped so that a huge rate does not turn negative as an int; the range check below
            // then rejects it.
            l.frequency = static_cast<int>(std::min<uint32_t>(le32(f + 4), 0x7fffffff));
            l.bits = le16(f + 14);
            // A shorter chunk keeps 0xFFFE and is refused below as an unsupported format.
            if (l.format == 0xFFFE && size >= 40) l.format = le16(f + 24);  // extensible
            haveFormat = true;
        } else if (std::memcmp(ck, "data", 4) == 0) {
            l.dataOffset = body;
            dataSize = std::min(size, avail);  // a truncated file keeps what it has
            haveData = true;
        }
        if (size > avail) break;
        // Chunks are padded to even length: a 5-byte body starting at 20 puts the next header at
        // 26.
        pos = body + size + (size & 1);
    }
    if (!haveFormat) {
        why = "no format chunk";
        return false;
    }
    if (!haveData) {
        why = "no sample data";
        return false;
    }
    if (l.channels != 1 && l.channels != 2) {
        why = "only mono and stereo are supported";
        return false;
    }
    if (l.frequency <= 0 || l.frequency > kMaxFrequency) {
        why = "bad sample rate";
        return false;
    }
    const bool ok = (l.format == 1 && (l.bits == 8 || l.bits == 16 || l.bits == 24)) ||
                    (l.format == 3 && l.bits == 32);
    if (!ok) {
        why = "unsupported sample format";
        return false;
    }
    // Rounds down to whole frames: 10 bytes of 16-bit stereo make 2. An empty data chunk gives 0
    // frames and still succeeds.
    l.frames = dataSize / (static_cast<uint64_t>(l.bits / 8) * static_cast<uint64_t>(l.channels));
    out = l;
    return true;
}

bool WavStream::open(const std::filesystem::path& file, const WavLayout& layout) {
    mIn.close();
    mIn.clear();
    mIn.open(file, std::ios::binary);
    mLayout = layout;
    return mIn.is_open();
}

size_t WavStream::read(uint64_t at, short* out, size_t frames) {
    if (!mIn.is_open() || at >= mLayout.frames) return 0;
    frames = static_cast<size_t>(std::min<uint64_t>(frames, mLayout.frames - at));
    const size_t bytesPerSample = static_cast<size_t>(mLayout.bits / 8);
    const size_t count = frames * static_cast<size_t>(mLayout.channels);
    mRaw.resize(count * bytesPerSample);
    // A read that ran short leaves the stream in a failed state, in which the seek would not work.
    mIn.clear();
    mIn.seekg(
        static_cast<std::streamoff>(mLayout.dataOffset + at * mLayout.channels * bytesPerSample));
    mIn.read(reinterpret_cast<char*>(mRaw.data()), static_cast<std::streamsize>(mRaw.size()));
    // The division drops a frame that was only partly read.
    const size_t got = static_cast<size_t>(std::max<std::streamsize>(0, mIn.gcount())) /
                       (bytesPerSample * static_cast<size_t>(mLayout.channels));
    const unsigned char* d = mRaw.data();
    for (size_t i = 0; i < got * static_cast<size_t>(mLayout.channels); ++i) {
        switch (mLayout.bits) {
            case 8:
                // 8-bit samples are unsigned around 128: 0 gives -32768, 128 gives 0 and 255 gives
                // 32512.
                out[i] = static_cast<short>((d[i] - 128) * 256);
                break;
            case 16:
                out[i] = static_cast<short>(le16(d + 2 * i));
                break;
            case 24: {
                const unsigned char* p = d + 3 * i;
                // The three bytes fill the top of a 32-bit word, so the sign lands in its top bit
                // and the shift keeps the upper 16 bits: 00 00 80 gives -32768.
                out[i] = static_cast<short>(static_cast<int32_t>((uint32_t(p[0]) << 8) |
                                                                 (uint32_t(p[1]) << 16) |
                                                                 (uint32_t(p[2]) << 24)) >>
                                            16);
                break;
            }
            default: {
                uint32_t u = le32(d + 4 * i);
                float f;
                std::memcpy(&f, &u, 4);
                out[i] = floatToPcm(f);
            }
        }
    }
    return got;
}

}  // namespace eng::audio
