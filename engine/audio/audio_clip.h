#pragma once
// A sound: 16-bit samples, interleaved when stereo. Loaded from WAV (8, 16 or
// 24-bit PCM or 32-bit float, mono or stereo) or OGG Vorbis, or made in code.
// Long WAV files (music) are not decoded into memory: they are streamed from
// the file while they play.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resources.h"

namespace eng {

class AudioClip : public Resource {
  public:
    AudioClip() = default;
    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// A silent clip of `lengthSamples` frames; nullptr (and a log line) on bad sizes.
    static std::shared_ptr<AudioClip> create(std::string name, int lengthSamples, int channels,
                                             int frequency);
    /// Decodes a WAV or OGG file by its extension; nullptr and one log line when it cannot.
    static std::shared_ptr<AudioClip> loadFile(const std::filesystem::path& file);
    /// Opens a WAV file for streaming: only its layout is read now. nullptr and one
    /// log line when damaged or unsupported.
    static std::shared_ptr<AudioClip> openStream(const std::filesystem::path& file);
    /// WAV files longer than this are streamed by loadFile, shorter ones decoded.
    static constexpr float kStreamSeconds = 10.0f;
    /// Decodes WAV bytes; nullptr and one log line when damaged or unsupported.
    static std::shared_ptr<AudioClip> fromWavBytes(const std::vector<unsigned char>& bytes,
                                                   std::string name);

    /// Frames (samples per channel).
    int samples() const { return mFrames; }
    int channels() const { return mChannels; }
    /// Sample rate in Hz.
    int frequency() const { return mFrequency; }
    /// Length in seconds.
    float length() const {
        return mFrequency > 0 ? static_cast<float>(mFrames) / mFrequency : 0.0f;
    }

    /// Played from its file rather than from memory.
    bool streamed() const { return !mStreamFile.empty(); }
    /// The file a streamed clip plays from ("" for clips in memory).
    const std::filesystem::path& streamFile() const { return mStreamFile; }
    /// Byte offset of the samples in that file, their format (1 PCM, 3 float) and bits.
    unsigned long long streamDataOffset() const { return mStreamDataOffset; }
    int streamFormat() const { return mStreamFormat; }
    int streamBits() const { return mStreamBits; }

    /// Writes interleaved samples (-1..1) starting at frame `offsetSamples`; returns false if out
    /// of range or the clip is streamed.
    bool setData(const float* data, int count, int offsetSamples = 0);
    /// Reads interleaved samples (-1..1) starting at frame `offsetSamples`; returns false if out of
    /// range.
    bool getData(float* out, int count, int offsetSamples = 0) const;
    /// Raw interleaved 16-bit samples (empty for a streamed clip).
    const std::vector<short>& pcm() const { return mPcm; }
    /// Bumped by every setData (the audio backend re-uploads changed clips).
    unsigned version() const { return mVersion; }

  private:
    std::vector<short> mPcm;
    int mFrames = 0;
    int mChannels = 1;
    int mFrequency = 44100;
    unsigned mVersion = 0;
    std::filesystem::path mStreamFile;
    unsigned long long mStreamDataOffset = 0;
    int mStreamFormat = 0, mStreamBits = 0;
};

/// Registers the ".wav" and ".ogg" file loaders with Resources.
void registerAudioClipLoaders();

}  // namespace eng
