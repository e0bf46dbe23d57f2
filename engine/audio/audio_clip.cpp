/*
 * Turns sound files and samples made in code into clips. loadFile() picks the path: OGG files are
 * decoded whole, while a WAV file goes to openStream() when it is long and to fromWavBytes()
 * otherwise. A streamed clip keeps only its file and layout, and getData() reads the samples from
 * disk when asked. Clips in memory come from create(), and setData() raises a version number by
 * which the audio system notices that its uploaded copy is out of date.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "engine/audio/audio_system.h"
#include "engine/audio/wav_stream.h"
#include "engine/core/log.h"

namespace eng {
namespace {

constexpr int kMaxFrequency = 384000;
// 2^28 is 268435456, so frame counts up to here fit an int, and so do stereo sample counts of
// twice that.
constexpr long long kMaxFrames = 1LL << 28;  // about 100 minutes at 44.1 kHz

// 0.5 becomes 16383.5 and rounds to 16384; -1 gives -32767, so -32768 is not produced. NaN is
// replaced first because clamp() would let it through and lround() has no defined result for it.
short toPcm(float v) {
    if (!(v == v)) v = 0.0f;  // NaN
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<short>(std::lround(v * 32767.0f));
}

uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string stemOf(const std::string& name) { return std::filesystem::path(name).stem().string(); }

std::shared_ptr<AudioClip> fail(const std::string& name, const char* why) {
    Log::warning("[audio] cannot read '" + name + "': " + why);
    return nullptr;
}

}  // namespace

// The audio system caches buffers by clip address, so it has to forget this one before the address
// can be used again.
AudioClip::~AudioClip() { audio::clipDestroyed(this); }

std::shared_ptr<AudioClip> AudioClip::create(std::string clipName, int lengthSamples, int channels,
                                             int frequency) {
    if (lengthSamples < 0 || lengthSamples > kMaxFrames || (channels != 1 && channels != 2) ||
        frequency <= 0 || frequency > kMaxFrequency) {
        Log::warning("[audio] bad clip '" + clipName + "': " + std::to_string(lengthSamples) +
                     " samples, " + std::to_string(channels) + " channels, " +
                     std::to_string(frequency) + " Hz");
        return nullptr;
    }
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(clipName);
    c->mFrames = lengthSamples;
    c->mChannels = channels;
    c->mFrequency = frequency;
    c->mPcm.assign(static_cast<size_t>(lengthSamples) * channels, 0);
    return c;
}

bool AudioClip::setData(const float* data, int count, int offsetSamples) {
    if (streamed()) return false;
    // The offset counts frames but `count` counts single values: in stereo, offset 100 starts at
    // value 200. A negative offset wraps here but is turned down before `start` is used.
    size_t start = static_cast<size_t>(offsetSamples) * mChannels;
    if (!data || count < 0 || offsetSamples < 0 || start + count > mPcm.size()) return false;
    for (int i = 0; i < count; ++i) mPcm[start + i] = toPcm(data[i]);
    ++mVersion;
    return true;
}

bool AudioClip::getData(float* out, int count, int offsetSamples) const {
    size_t start = static_cast<size_t>(offsetSamples) * mChannels;
    const size_t total = static_cast<size_t>(mFrames) * mChannels;
    if (!out || count < 0 || offsetSamples < 0 || start + count > total) return false;
    if (streamed()) {
        audio::WavLayout l{mStreamFormat, mStreamBits,       mChannels,
                           mFrequency,    mStreamDataOffset, static_cast<uint64_t>(mFrames)};
        audio::WavStream in;
        if (!in.open(mStreamFile, l)) return false;
        // Rounded up to whole frames: 5 values of a stereo clip need 3 frames, and the sixth value
        // is dropped.
        const size_t frames = (static_cast<size_t>(count) + mChannels - 1) / mChannels;
        std::vector<short> pcm(frames * mChannels);
        const size_t got = in.read(static_cast<uint64_t>(offsetSamples), pcm.data(), frames);
        if (got * mChannels < static_cast<size_t>(count)) return false;
        for (int i = 0; i < count; ++i) out[i] = pcm[static_cast<size_t>(i)] / 32767.0f;
        return true;
    }
    // Divides by the factor toPcm() multiplies by, so values from setData() come back to within
    // rounding.
    for (int i = 0; i < count; ++i) out[i] = mPcm[start + i] / 32767.0f;
    return true;
}

std::shared_ptr<AudioClip> AudioClip::openStream(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(file.string(), "cannot open");
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return fail(file.string(), "cannot open");
    audio::WavLayout l;
    std::string why;
    if (!audio::readWavLayout(in, size, l, why)) return fail(file.string(), why.c_str());
    if (l.frames > static_cast<uint64_t>(kMaxFrames)) return fail(file.string(), "too long");
    auto c = std::make_shared<AudioClip>();
    c->name = stemOf(file.filename().string());
    c->mFrames = static_cast<int>(l.frames);
    c->mChannels = l.channels;
    c->mFrequency = l.frequency;
    // A non-empty path is what makes streamed() true; mPcm stays empty for such a clip.
    c->mStreamFile = file;
    c->mStreamDataOffset = l.dataOffset;
    c->mStreamFormat = l.format;
    c->mStreamBits = l.bits;
    return c;
}

std::shared_ptr<AudioClip> AudioClip::fromWavBytes(const std::vector<unsigned char>& b,
                                                   std::string clipName) {
    const size_t n = b.size();
    if (n < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail(clipName, "not a WAV file");
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Walks the chunks, each an 8 byte header and its body, in whatever order they come. A
    // repeated chunk replaces the earlier one.
    while (pos + 8 <= n) {
        const unsigned char* ck = b.data() + pos;
        size_t size = le32(ck + 4);
        size_t body = pos + 8;
        size_t avail = n - body;
        if (std::memcmp(ck, "fmt ", 4) == 0) {
            // At least 16 bytes must be present, because the fields read below reach 16 bytes into
            // the body.
            if (size < 16 || size > avail) return fail(clipName, "damaged format chunk");
            format = le16(ck + 8);
            channels = le16(ck + 10);
            rate = le32(ck + 12);
            bits = le16(ck + 22);
            if (format == 0xFFFE && size >= 40) format = le16(ck + 32);  // extensible: sub-format
        } else if (std::memcmp(ck, "data", 4) == 0) {
            data = ck + 8;
            dataSize = std::min(size, avail);  // a truncated file keeps what it has
        }
        // Also ends the walk after a cut-off data chunk, and keeps `body + size` inside the file.
        if (size > avail) break;
        // Chunks are padded to even length: a body of 5 bytes is followed by 1 spare byte.
        pos = body + size + (size & 1);
    }
    if (!format) return fail(clipName, "no format chunk");
    if (!data) return fail(clipName, "no sample data");
    if (channels != 1 && channels != 2) return fail(clipName, "only mono and stereo are supported");
    if (rate == 0 || rate > kMaxFrequency) return fail(clipName, "bad sample rate");
    bool pcm16 = format == 1 && bits == 16;
    bool pcm8 = format == 1 && bits == 8;
    bool pcm24 = format == 1 && bits == 24;
    bool float32 = format == 3 && bits == 32;
    if (!pcm16 && !pcm8 && !pcm24 && !float32) return fail(clipName, "unsupported sample format");
    size_t bytesPerFrame = static_cast<size_t>(bits / 8) * channels;
    // Drops an incomplete last frame: 1000 bytes of 24-bit stereo at 6 bytes a frame give 166
    // frames and leave 4 bytes.
    size_t frames = dataSize / bytesPerFrame;
    if (frames > static_cast<size_t>(kMaxFrames)) return fail(clipName, "too long");
    auto c =
        create(std::move(clipName), static_cast<int>(frames), channels, static_cast<int>(rate));
    if (!c) return nullptr;
    size_t count = frames * channels;
    for (size_t i = 0; i < count; ++i) {
        if (pcm16) {
            c->mPcm[i] = static_cast<short>(le16(data + 2 * i));
        } else if (pcm8) {
            // 8-bit WAV is unsigned with silence at 128: 0 becomes -32768 and 255 becomes 32512.
            c->mPcm[i] = static_cast<short>((data[i] - 128) * 256);
        } else if (pcm24) {
            const unsigned char* p = data + 3 * i;
            // Placed in the upper 24 bits so the sign lands in bit 31; the shift then drops the
            // lowest byte. The bytes 00 00 80 give -32768.
            int32_t v = static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) |
                                             (uint32_t(p[2]) << 24));
            c->mPcm[i] = static_cast<short>(v >> 16);
        } else {
            uint32_t u = le32(data + 4 * i);
            float f;
            std::memcpy(&f, &u, 4);
            c->mPcm[i] = toPcm(f);
        }
    }
    return c;
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::filesystem::path& file) {
    std::string clipName = stemOf(file.filename().string());
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    if (ext == ".ogg") {
        int ch = 0, rate = 0;
        short* out = nullptr;
        int frames = stb_vorbis_decode_filename(file.string().c_str(), &ch, &rate, &out);
        if (frames < 0 || !out) {
            // The decoder allocates the samples with malloc(), so they are released with free()
            // here and after the copy below.
            std::free(out);
            return fail(file.string(), "damaged or not an OGG Vorbis file");
        }
        std::shared_ptr<AudioClip> c;
        if (ch == 1 || ch == 2) {
            c = create(clipName, frames, ch, rate);
            if (c) std::copy(out, out + static_cast<size_t>(frames) * ch, c->mPcm.begin());
        } else {
            Log::warning("[audio] cannot read '" + file.string() +
                         "': only mono and stereo are supported");
        }
        std::free(out);
        return c;
    }
    // Any extension other than .ogg is tried as WAV.
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(file.string(), "cannot open");
    {
        // Long files play from disk: decoded, a few minutes of music would take megabytes.
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        audio::WavLayout l;
        std::string why;
        // Streams above 10 seconds, so at 44100 Hz from 441001 frames on; exactly 441000 are still
        // decoded. If the layout cannot be read, control goes on to fromWavBytes(), which makes
        // the final decision and reports a failure.
        if (!ec && audio::readWavLayout(in, size, l, why) &&
            static_cast<double>(l.frames) > kStreamSeconds * static_cast<double>(l.frequency))
            return openStream(file);
        // Reading the layout moves the position and may leave a failure flag, with which seekg()
        // would do nothing.
        in.clear();
        in.seekg(0);
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto c = fromWavBytes(bytes, clipName);
    return c;
}

void registerAudioClipLoaders() {
    auto loader = [](const std::filesystem::path& f) -> std::shared_ptr<Resource> {
        return AudioClip::loadFile(f);
    };
    Resources::registerFileLoader(".wav", loader);
    Resources::registerFileLoader(".ogg", loader);
}

}  // namespace eng
