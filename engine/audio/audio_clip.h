#pragma once
// A sound in memory: 16-bit samples, interleaved when stereo. Loaded from WAV
// (16-bit PCM or 32-bit float, mono or stereo) or OGG Vorbis, or made in code.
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

    /// Writes interleaved samples (-1..1) starting at frame `offsetSamples`; returns false if out
    /// of range.
    bool setData(const float* data, int count, int offsetSamples = 0);
    /// Reads interleaved samples (-1..1) starting at frame `offsetSamples`; returns false if out of
    /// range.
    bool getData(float* out, int count, int offsetSamples = 0) const;
    /// Raw interleaved 16-bit samples.
    const std::vector<short>& pcm() const { return mPcm; }
    /// Bumped by every setData (the audio backend re-uploads changed clips).
    unsigned version() const { return mVersion; }

  private:
    std::vector<short> mPcm;
    int mFrames = 0;
    int mChannels = 1;
    int mFrequency = 44100;
    unsigned mVersion = 0;
};

/// Registers the ".wav" and ".ogg" file loaders with Resources.
void registerAudioClipLoaders();

}  // namespace eng
