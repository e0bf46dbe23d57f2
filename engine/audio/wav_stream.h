#pragma once
// Engine-internal: reading a WAV file's samples a piece at a time, for clips
// too long to keep decoded in memory (music).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace eng::audio {

/// Where a WAV file keeps its samples and how they are stored.
struct WavLayout {
    int format = 0;  ///< 1 integer PCM, 3 float
    int bits = 0;    ///< 8, 16, 24 or 32 (float)
    int channels = 0;
    int frequency = 0;
    uint64_t dataOffset = 0;  ///< byte offset of the first sample
    uint64_t frames = 0;
};

/// Reads the chunk headers of a WAV file. False, with the reason, for a damaged
/// or unsupported file.
bool readWavLayout(std::istream& in, uint64_t fileSize, WavLayout& out, std::string& why);

class WavStream {
  public:
    bool open(const std::filesystem::path& file, const WavLayout& layout);
    bool isOpen() const { return mIn.is_open(); }
    /// Reads up to `frames` frames from frame `at` as interleaved 16-bit samples;
    /// returns the frames read (fewer at the end of the file).
    size_t read(uint64_t at, short* out, size_t frames);

  private:
    std::ifstream mIn;
    WavLayout mLayout;
    std::vector<unsigned char> mRaw;
};

}  // namespace eng::audio
